// voicegen DATA WORDS FOLDER: speaks the game's words with espeak-ng and writes them under FOLDER.
// - Every `say` line of WORDS (tools/voices/words.txt) becomes a WAV cue: requests, acknowledgements and
//   the HUD's cues, which play as long as their sound lasts.
// - Every character line of the CHARACTER files under DATA (`AddSpeech name "text" [TIME="text"]
//   AUDIO=file`) becomes an Ogg Vorbis stream that ends within the line's speech duration (the blank-line
//   breaks of the TIME text, or of the line's text, plus 1, plus a fifteenth of a second per character),
//   so lines queued one after the other never overlap. A voice that would run longer is spoken faster.
// Each side and speaker has a voice of its own (the `voice` lines of WORDS).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/musicgen/MusicGen.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Voice {
    std::string name = "en-us";
    int pitch = 50;
    int speed = 170;
};

struct Job {
    std::string speaker;
    std::string file; // as the data files name it, with '\'
    std::string words;
    double limit = 0;  // seconds the voice must end within; 0 for none
    std::string where; // for messages
};

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteAll(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The speech duration of a text: its blank-line breaks plus 1, plus a fifteenth of a second per character.
double SpeechDuration(const std::string& text)
{
    int breaks = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\n' && text[i + 1] == '\n')
            ++breaks;
    return breaks + 1 + static_cast<double>(text.size()) * 0.06666667;
}

// Splits a data-file line into tokens: words, "quoted texts" (quotes removed) and KEY=value pairs whose
// value may be quoted.
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size() || line[i] == ';')
            break;
        std::string token;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
            if (line[i] == '"') {
                std::size_t end = line.find('"', i + 1);
                if (end == std::string::npos)
                    end = line.size();
                token += line.substr(i + 1, end - i - 1);
                i = end + 1;
            } else {
                token += line[i++];
            }
        }
        out.push_back(token);
    }
    return out;
}

std::string FileOf(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    while (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    return name;
}

// The character lines of every CHARACTER file under `data` that name an AUDIO file.
void CharacterLines(const fs::path& data, std::vector<Job>& jobs)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(data))
        if (entry.is_regular_file() && Lower(entry.path().extension().string()) == ".chr")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::string speaker = file.parent_path().filename().string() + "_" + file.stem().string();
        std::istringstream in(ReadAll(file));
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::vector<std::string> t = Tokens(line);
            if (t.size() < 3 || Lower(t[0]) != "addspeech")
                continue;
            Job job{speaker, "", t[2], SpeechDuration(t[2]), file.string() + ":" + std::to_string(number)};
            for (std::size_t i = 3; i < t.size(); ++i) {
                std::size_t eq = t[i].find('=');
                if (eq == std::string::npos)
                    continue;
                std::string key = Lower(t[i].substr(0, eq)), value = t[i].substr(eq + 1);
                if (key == "audio")
                    job.file = value;
                else if (key == "time")
                    job.limit = SpeechDuration(value);
            }
            if (!job.file.empty())
                jobs.push_back(job);
        }
    }
}

bool ReadWords(const fs::path& path, std::map<std::string, Voice>& voices, std::vector<Job>& jobs)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "voice") {
            std::string speaker;
            Voice v;
            s >> speaker >> v.name >> v.pitch >> v.speed;
            voices[speaker] = v;
        } else if (kind == "say") {
            Job job;
            s >> job.speaker >> job.file;
            std::getline(s >> std::ws, job.words);
            job.where = path.string() + ":" + std::to_string(number);
            jobs.push_back(job);
        }
    }
    return true;
}

// Runs espeak-ng; true when it wrote the WAV file.
bool Speak(const Voice& voice, int speed, const fs::path& text, const fs::path& wav)
{
    std::vector<std::string> args = {
        "espeak-ng", "-v",         voice.name, "-p",         std::to_string(voice.pitch), "-s", std::to_string(speed),
        "-w",        wav.string(), "-f",       text.string()};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Drops the silence before and after the words (keeping a little) and fades the ends.
void Trim(musicgen::Pcm& pcm)
{
    auto loud = [](float v) { return std::fabs(v) > 0.01f; };
    auto first = std::find_if(pcm.samples.begin(), pcm.samples.end(), loud);
    auto last = std::find_if(pcm.samples.rbegin(), pcm.samples.rend(), loud);
    if (first == pcm.samples.end())
        return;
    std::size_t keep = static_cast<std::size_t>(pcm.rate) / 50;
    std::size_t from = static_cast<std::size_t>(first - pcm.samples.begin());
    std::size_t to = pcm.samples.size() - static_cast<std::size_t>(last - pcm.samples.rbegin());
    from = from > keep ? from - keep : 0;
    to = std::min(pcm.samples.size(), to + keep);
    pcm.samples = std::vector<float>(pcm.samples.begin() + static_cast<std::ptrdiff_t>(from),
                                     pcm.samples.begin() + static_cast<std::ptrdiff_t>(to));
    std::size_t fade = std::min<std::size_t>(64, pcm.samples.size() / 2);
    for (std::size_t i = 0; i < fade; ++i) {
        float f = static_cast<float>(i) / static_cast<float>(fade);
        pcm.samples[i] *= f;
        pcm.samples[pcm.samples.size() - 1 - i] *= f;
    }
}

double Seconds(const musicgen::Pcm& pcm) { return static_cast<double>(pcm.Frames()) / pcm.rate; }

// Speaks one job into its file; an empty answer on success, else what went wrong.
std::string Make(const Job& job, const Voice& voice, const fs::path& out, const fs::path& scratch)
{
    fs::path text = scratch / (std::to_string(std::hash<std::string>{}(job.file)) + ".txt");
    fs::path wav = scratch / (std::to_string(std::hash<std::string>{}(job.file)) + ".wav");
    if (!WriteAll(text, job.words))
        return "cannot write " + text.string();
    // A character line must end within its duration, a little before it so the next line starts after a
    // breath: speak faster until it does.
    double target = job.limit > 0 ? std::max(0.5, job.limit - 0.25) : 0;
    int speed = voice.speed;
    musicgen::Pcm pcm;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!Speak(voice, speed, text, wav))
            return "espeak-ng failed";
        pcm = musicgen::DecodeWav(ReadAll(wav));
        if (pcm.samples.empty())
            return "espeak-ng wrote no WAV";
        if (pcm.channels != 1)
            pcm = musicgen::Mono(pcm);
        Trim(pcm);
        if (target <= 0 || Seconds(pcm) <= target)
            break;
        speed = static_cast<int>(speed * Seconds(pcm) / target * 1.05) + 1;
    }
    if (target > 0 && Seconds(pcm) > target) {
        // Still too long at the fastest speaking: cut it, fading out.
        pcm.samples.resize(static_cast<std::size_t>(target * pcm.rate));
        std::size_t fade = std::min<std::size_t>(static_cast<std::size_t>(pcm.rate) / 20, pcm.samples.size());
        for (std::size_t i = 0; i < fade; ++i)
            pcm.samples[pcm.samples.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
    fs::remove(text);
    fs::remove(wav);
    std::string name = FileOf(job.file);
    std::string bytes = Lower(fs::path(name).extension().string()) == ".ogg" ? musicgen::EncodeOgg(pcm, 0.2f)
                                                                             : musicgen::EncodeWav(pcm);
    if (!WriteAll(out / name, bytes))
        return "cannot write " + (out / name).string();
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: voicegen DATA WORDS FOLDER\n");
        return 2;
    }
    fs::path data = argv[1], out = argv[3];
    std::map<std::string, Voice> voices;
    std::vector<Job> jobs;
    if (!ReadWords(argv[2], voices, jobs)) {
        std::fprintf(stderr, "voicegen: cannot read %s\n", argv[2]);
        return 1;
    }
    CharacterLines(data, jobs);
    fs::path scratch = out / ".scratch";
    fs::create_directories(scratch);
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::vector<std::string> faults;
    auto work = [&] {
        for (std::size_t i; (i = next++) < jobs.size();) {
            const Job& job = jobs[i];
            auto v = voices.find(job.speaker);
            std::string fault =
                v == voices.end() ? "no voice for speaker " + job.speaker : Make(job, v->second, out, scratch);
            if (!fault.empty()) {
                std::lock_guard<std::mutex> guard(lock);
                faults.push_back(job.where + ": " + job.file + ": " + fault);
            }
        }
    };
    unsigned cores = std::max(2u, std::min(6u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned c = 0; c < cores; ++c)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    fs::remove_all(scratch);
    for (const std::string& f : faults)
        std::fprintf(stderr, "voicegen: %s\n", f.c_str());
    return faults.empty() ? 0 : 1;
}
