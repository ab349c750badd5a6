/*
 * Builds and runs the setup dialog. SetupDialog reads and checks the string table, then loads the
 * mode and settings records from the store. Unless tests supply the probe and the input, it opens
 * a SetupWindow, then runs CSetupDialog modally on a Desktop. OnInitDialog fills the texts, the
 * two lists and the picture, runs the OpenGL probe, and then sets the texture controls from the
 * probe result. OnOK writes the selections back into the same mode and settings objects, through
 * the references the dialog holds. Only when the answer is IDOK does SetupDialog save them.
 */
#include "app/setup/SetupDialog.h"

#include <cstring>
#include <optional>

#include "app/setup/SetupChoices.h"
#include "app/setup/SetupWindow.h"
#include "base/errors/ErrorLog.h"
#include "base/filesystem/MemoryFile.h"
#include "image/Image.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/GlPresenter.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/UiFont.h"
#include "platform/window/Window.h"

namespace {

using namespace plat::ui;

// The template's font: the desktop's UI face at 8 points.
constexpr const char* kDialogFace = "Sans";
// The template's point size, turned into pixels in DialogPixels.
constexpr int kDialogPoints = 8;

// Lines of the string table, by use.
enum SetupLine {
    // Indices into the string table. SetupDialog rejects any table whose size is not
    // kSetupStringCount before the dialog exists, so every index here is valid.
    kTitleLine = 0,
    kOkLine = 1,
    kCancelLine = 2,
    kModeLabelLine = 3,
    kWindowedLine = 4,
    kDepthWordLine = 5,
    kDepthDefaultLine = 6,
    kGroupLine = 7,
    kCompressionLine = 8,
    kQualityLine = 9,
    kResolutionLine = 10,
    kSpeedLine = 11,
    kQualityEndLine = 12,
};

// Newlines are not counted because ReadSetupStrings already splits lines at them.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The dialog's size in pixels: its dialog units through the template font's character cell.
void DialogPixels(const DialogTemplate& t, int& width, int& height)
{
    // Without a font, the fallback cell of 4 by 8 makes pixels equal dialog units: 192 x 180. A
    // cell of 6 by 13 gives 192*6/4 = 288 by 180*13/8 = 292.
    int baseX = 4, baseY = 8;
    // The template's points are converted to pixels at 96 per inch, rounded: 8 points gives
    // -(768+36)/72 = -11.
    if (auto font = UiFont::Create(t.fontFace, -(t.fontPoints * 96 + 36) / 72, 400)) {
        baseX = std::max(1, font->GetAverageCharWidth());
        baseY = std::max(1, font->GetHeight());
    }
    width = t.cx * baseX / 4;
    height = t.cy * baseY / 8;
}

// The picture of the template, scaled to its control; an empty surface when the control has no size.
Surface LoadPicture(int width, int height)
{
    // Forcing BGRA makes each pixel 4 bytes, which the row copy below relies on.
    image_c image(kSetupPictureFile, IMAGE_FORMAT_BGRA);
    if (image.format != IMAGE_FORMAT_BGRA)
        image.ChangeFormat(IMAGE_FORMAT_BGRA);
    if (width <= 0 || height <= 0 || !image.is_valid())
        return {};
    image.BilinearScale(width, height);
    Surface surface(image.width, image.height);
    // Each image row is copied to offset y * width in the surface, so the surface is filled row
    // after row with no padding.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(surface.Pixels() + static_cast<std::size_t>(y) * image.width, image.row(y),
                    static_cast<std::size_t>(image.width) * 4);
    return surface;
}

} // namespace

const DialogTemplate& SetupDialogTemplate()
{
    // Built once on the first call. Dialog keeps a pointer to it, which stays valid because the
    // object is static.
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.caption = "";
        d.cx = 192;
        d.cy = 180;
        d.fontFace = kDialogFace;
        d.fontPoints = kDialogPoints;
        // Positions and sizes are x, y, width and height in dialog units. The texts here are
        // defaults: OnInitDialog replaces most of them from the string table, and the empty
        // caption becomes the program's name plus the title line.
        d.items = {
            {ItemKind::Picture, kSetupPicture, "", 0, 0, 192, 48},
            {ItemKind::Label, kSetupModeLabel, "Display Mode", 7, 53, 80, 9},
            {ItemKind::RightLabel, kSetupRendererLabel, "", 80, 53, 105, 9},
            {ItemKind::DropDownList, kSetupModeList, "", 7, 64, 92, 12},
            {ItemKind::DropDownList, kSetupDepthList, "", 103, 64, 82, 12},
            {ItemKind::GroupBox, kSetupSpeedGroup, "Speed vs Quality", 7, 82, 178, 74},
            {ItemKind::Label, kSetupSpeedLabel, "max speed", 78, 93, 50, 9},
            {ItemKind::RightLabel, kSetupQualityEndLabel, "max quality", 128, 93, 50, 9},
            {ItemKind::Label, kSetupQualityLabel, "Texture Quality", 14, 106, 62, 9},
            {ItemKind::Trackbar, kSetupQualityBar, "", 78, 103, 100, 15},
            {ItemKind::Label, kSetupResolutionLabel, "Texture Resolution", 14, 124, 62, 9},
            {ItemKind::Trackbar, kSetupResolutionBar, "", 78, 121, 100, 15},
            {ItemKind::CheckBox, kSetupCompressionBox, "Texture Compression", 14, 140, 120, 11},
            {ItemKind::DefPushButton, IDOK, "Play", 40, 161, 52, 14},
            {ItemKind::PushButton, IDCANCEL, "Quit", 100, 161, 52, 14},
        };
        return d;
    }();
    return t;
}

// Missing data counts as an empty file and gives no lines, which SetupDialog then reports as an
// invalid table. For example "  Play\r\n" yields "Play".
std::vector<std::string> ReadSetupStrings(const char* file)
{
    CMemoryFile text(file);
    std::vector<std::string> lines;
    const auto* data = reinterpret_cast<const char*>(text.GetData());
    const std::size_t size = data != nullptr ? text.GetSize() : 0;
    std::size_t at = 0;
    while (at < size) {
        std::size_t end = at;
        while (end < size && data[end] != '\n')
            ++end;
        // At most kSetupLineMax characters of a line count; the rest of it is dropped.
        std::size_t last = std::min(end, at + kSetupLineMax);
        std::size_t first = at;
        while (first < last && IsBlank(data[first]))
            ++first;
        while (last > first && IsBlank(data[last - 1]))
            --last;
        if (last > first)
            lines.emplace_back(data + first, last - first);
        // Steps over the '\n'. After a last line that has none, at becomes size + 1, which ends
        // the loop.
        at = end + 1;
    }
    return lines;
}

void SetupRecordStore::Load(gl_display_mode_c& mode, gl_renderer_settings_c& settings)
{
    mode.load(maker, program);
    settings.load(maker, program);
}

bool SetupRecordStore::SaveMode(const gl_display_mode_c& mode) { return mode.save(maker, program); }

bool SetupRecordStore::SaveSettings(const gl_renderer_settings_c& settings) { return settings.save(maker, program); }

// Only references are kept, so strings, mode, settings, video and probe must outlive the dialog;
// in SetupDialog they are all locals of the enclosing scope.
CSetupDialog::CSetupDialog(const char* program, const std::vector<std::string>& strings, gl_display_mode_c& mode,
                           gl_renderer_settings_c& settings, plat::VideoSystem& video, SetupGlProbe& probe)
    : Dialog(&SetupDialogTemplate()), program_(program), strings_(strings), mode_(mode), settings_(settings),
      video_(video), probe_(probe)
{}

bool CSetupDialog::OnInitDialog()
{
    // 1. Centred on the screen.
    if (Desktop* desktop = GetDesktop()) {
        const Rect r = GetWindowRect();
        // For example, an 800-pixel-wide screen and a 288-pixel window put the left edge at 256.
        MoveWindow((desktop->GetScreenWidth() - r.Width()) / 2, (desktop->GetScreenHeight() - r.Height()) / 2,
                   r.Width(), r.Height(), false);
    }
    // 2. The texts.
    SetWindowText((std::string(program_) + " - " + strings_[kTitleLine]).c_str());
    const std::pair<int, int> texts[] = {
        {IDOK, kOkLine},
        {IDCANCEL, kCancelLine},
        {kSetupModeLabel, kModeLabelLine},
        {kSetupSpeedGroup, kGroupLine},
        {kSetupCompressionBox, kCompressionLine},
        {kSetupQualityLabel, kQualityLine},
        {kSetupResolutionLabel, kResolutionLine},
        {kSetupSpeedLabel, kSpeedLine},
        {kSetupQualityEndLabel, kQualityEndLine},
    };
    for (const auto& [id, line] : texts)
        if (Window* item = GetDlgItem(id))
            item->SetWindowText(strings_[line].c_str());
    // picture_ is a member, so the surface handed to SetBitmap lives as long as the dialog.
    if (auto* picture = dynamic_cast<Static*>(GetDlgItem(kSetupPicture))) {
        const Rect r = picture->GetClientRect();
        picture_ = LoadPicture(r.Width(), r.Height());
        picture->SetBitmap(&picture_);
    }
    // 3 to 5. The lists and their choices.
    FillModes();
    FillDepths();
    // 6. The OpenGL probe.
    const SetupProbeResult probe = probe_.Probe();
    if (probe.failure == SetupProbeResult::Failure::PixelFormat)
        ErrorLog::Fatal(program_, "WGL", "Could not set pixel format!");
    if (probe.failure == SetupProbeResult::Failure::Context)
        ErrorLog::Fatal(program_, "WGL", "Could not create rendering context!");
    if (Window* label = GetDlgItem(kSetupRendererLabel))
        label->SetWindowText(probe.renderer.c_str());
    // 7. The texture controls.
    SetUpTextureControls(probe.compression);
    return true;
}

void CSetupDialog::FillModes()
{
    // Entry 0 is a zero-initialised record that stands for windowed play; the system's modes
    // follow it.
    modes_.assign(1, gl_display_mode_c()); // the windowed entry
    for (const gl_display_mode_c& m : setup::ListedModes(video_.ListDisplayModes()))
        modes_.push_back(m);
    modeLabels_.clear();
    Window* list = GetDlgItem(kSetupModeList);
    for (std::size_t i = 0; i < modes_.size(); ++i) {
        // Item data is the index into modes_, so OnOK finds the full record from the selection
        // rather than from the label text.
        modeLabels_.push_back(i == 0 ? strings_[kWindowedLine] : setup::ModeLabel(modes_[i]));
        if (list == nullptr)
            continue;
        const LRESULT at = list->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(modeLabels_.back().c_str()));
        list->SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
    }
    if (list != nullptr)
        list->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(setup::NearestModeEntry(modes_, mode_)));
}

void CSetupDialog::FillDepths()
{
    depthLabels_.clear();
    Window* list = GetDlgItem(kSetupDepthList);
    for (std::uint32_t bits : setup::kDepthChoices) {
        depthLabels_.push_back(setup::DepthLabel(bits, strings_[kDepthDefaultLine], strings_[kDepthWordLine]));
        if (list == nullptr)
            continue;
        const LRESULT at = list->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(depthLabels_.back().c_str()));
        // Item data is the bit count itself, so OnOK can store the selection directly as
        // depth_bits.
        list->SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(bits));
    }
    if (list != nullptr)
        list->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(setup::NearestDepthEntry(mode_.depth_bits)));
}

void CSetupDialog::SetUpTextureControls(bool compression)
{
    Window* box = GetDlgItem(kSetupCompressionBox);
    // Without the extension, the flag is cleared in the settings and the box is disabled. The box
    // then reads unchecked at OK, and ApplyTextureControls leaves the flag off.
    if (!compression) {
        settings_.flags &= ~gl_renderer_settings_c::COMPRESSION;
        if (box != nullptr) {
            box->EnableWindow(false);
            box->Invalidate(true);
        }
    } else if (box != nullptr) {
        box->SendMessage(BM_SETCHECK,
                         settings_.is_on(gl_renderer_settings_c::COMPRESSION) ? BST_CHECKED : BST_UNCHECKED);
    }
    const std::pair<int, int> bars[] = {
        {kSetupQualityBar, setup::TextureQualityPosition(settings_.flags)},
        {kSetupResolutionBar, setup::TextureResolutionPosition(settings_.flags)},
    };
    for (const auto& [id, position] : bars) {
        if (Window* bar = GetDlgItem(id)) {
            // Every bar covers -1..1 to match the positions that the SetupChoices tables encode. A
            // flag pattern matching no table entry shows as 0.
            bar->SendMessage(TBM_SETRANGE, 1, MakeLParam(-1, 1));
            bar->SendMessage(TBM_SETPOS, 1, position);
        }
    }
}

// Returns the current selection's item data, or -1 when the control is missing or nothing is
// selected.
int CSetupDialog::Selection(int id) const
{
    Window* list = GetDlgItem(id);
    if (list == nullptr)
        return -1;
    const LRESULT at = list->SendMessage(CB_GETCURSEL);
    if (at == CB_ERR)
        return -1;
    return static_cast<int>(list->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(at)));
}

void CSetupDialog::OnOK()
{
    const int entry = Selection(kSetupModeList);
    // The bounds check keeps a stray item value from indexing past modes_. Only size, colour and
    // frequency are copied; depth_bits comes from the depth list just below.
    if (entry >= 0 && static_cast<std::size_t>(entry) < modes_.size()) {
        const gl_display_mode_c& chosen = modes_[static_cast<std::size_t>(entry)];
        mode_.width = chosen.width;
        mode_.height = chosen.height;
        mode_.color_bits = chosen.color_bits;
        mode_.frequency = chosen.frequency;
    }
    const int depth = Selection(kSetupDepthList);
    if (depth >= 0)
        mode_.depth_bits = static_cast<std::uint32_t>(depth);
    Window* box = GetDlgItem(kSetupCompressionBox);
    Window* quality = GetDlgItem(kSetupQualityBar);
    Window* resolution = GetDlgItem(kSetupResolutionBar);
    const bool compression = box != nullptr && box->SendMessage(BM_GETCHECK) == BST_CHECKED;
    // A missing trackbar counts as position 0; a missing checkbox counts as unchecked.
    settings_.flags = setup::ApplyTextureControls(
        settings_.flags, compression, quality != nullptr ? static_cast<int>(quality->SendMessage(TBM_GETPOS)) : 0,
        resolution != nullptr ? static_cast<int>(resolution->SendMessage(TBM_GETPOS)) : 0);
    // Ends DoModal with IDOK, which is the only answer for which SetupDialog saves anything.
    EndDialog(IDOK);
}

bool SetupDialog(void* instance, const char* maker, const char* program, const char* stringTable)
{
    // All-null services, so every part is the real one.
    return SetupDialog(instance, maker, program, stringTable, SetupServices{});
}

bool SetupDialog(void*, const char* maker, const char* program, const char* stringTable, const SetupServices& services)
{
    // 1 and 2. The string table.
    const std::vector<std::string> strings = ReadSetupStrings(stringTable);
    // Checked before any strings[...] access, here or in the dialog.
    if (strings.size() != kSetupStringCount)
        ErrorLog::Fatal(program, "Invalid string table!");

    // 3. The records as stored.
    SetupRecordStore registry;
    registry.maker = maker;
    registry.program = program;
    // The local registry store is used unless tests supply their own; it reads and writes under
    // the maker's and program's names.
    SetupRecordStore& store = services.store != nullptr ? *services.store : registry;
    gl_display_mode_c mode;
    gl_renderer_settings_c settings;
    store.Load(mode, settings);

    // 4. The dialog, on a window of its own unless the tests bring the probe and the input.
    const DialogTemplate& t = SetupDialogTemplate();
    int width = 0, height = 0;
    DialogPixels(t, width, height);
    const std::string title = std::string(program) + " - " + strings[kTitleLine];
    std::optional<SetupWindow> window;
    // A window is only needed when the probe or the input has to come from it. When both are
    // supplied, window stays empty and is never dereferenced, because events is already non-null.
    if (services.probe == nullptr || services.events == nullptr)
        window.emplace(title.c_str(), width, height);
    SetupGlProbe& probe = services.probe != nullptr ? *services.probe : *window;
    EventSource* events = services.events;
    if (events == nullptr && window->Handle() != nullptr)
        events = &window->Events();
    int answer = -1;
    if (events != nullptr) {
        std::unique_ptr<Presenter> presenter;
        // Draws through the window's OpenGL context when it has one; otherwise a
        // RetainingPresenter is used.
        if (window && window->Context() != nullptr)
            presenter = std::make_unique<GlPresenter>(window->Context());
        else
            presenter = std::make_unique<RetainingPresenter>();
        Desktop desktop(width, height, *events, presenter.get());
        plat::VideoSystem& video = services.video != nullptr ? *services.video : plat::SdlVideoSystem();
        CSetupDialog dialog(program, strings, mode, settings, video, probe);
        if (window)
            window->Show();
        answer = dialog.DoModal();
        desktop.TakeCloseRequest();
    }
    // answer stays -1 when no event source exists, so the dialog never ran.
    if (answer == -1)
        ErrorLog::Fatal(program, "Could not open dialog box!");
    if (answer != IDOK)
        return false; // Quit, or the window closed: nothing is stored

    // 5. The choices, each write tried whatever became of the other.
    if (!store.SaveMode(mode))
        ErrorLog::Warn(program, "Could not write to registry!");
    if (!store.SaveSettings(settings))
        ErrorLog::Warn(program, "Could not write to registry!");
    return true;
}
