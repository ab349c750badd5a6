#pragma once
// The setup dialog shown before the main window exists: the player picks the display mode, the
// depth-buffer size and three texture settings of the OpenGL renderer, then plays ("Play", OK) or
// leaves ("Quit", Cancel, or closing the dialog's window). The texts come from a 13-line string table
// read through the file providers; the choices go to the renderer's registry key, where the main
// window's creation reads them. The dialog also names the graphics card and finds out whether texture
// compression is available, through an OpenGL context on its own window.
//
// The dialog runs on a small window of its own centred on the desktop, with a desktop of the dialog
// layer the size of the dialog, in a modal loop of its own. Tests hand in the parts that face the
// system: the display modes, the OpenGL probe, the record store and the input.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/opengl/GlRendererSettings.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Surface.h"

namespace plat {
class VideoSystem;
}
namespace plat::ui {
class EventSource;
}

// The string table: exactly this many non-empty lines.
constexpr int kSetupStringCount = 13;
// Longer lines are cut there; the rest of such a line is dropped.
constexpr std::size_t kSetupLineMax = 255;
// The picture across the top of the dialog, in the archives.
inline constexpr const char* kSetupPictureFile = "text\\setup.png";

// Control ids of dialog template 101.
enum SetupControl : int {
    kSetupRendererLabel = 1000,
    kSetupCompressionBox = 1001,
    kSetupQualityBar = 1002,
    kSetupResolutionBar = 1003,
    kSetupModeList = 1004,
    kSetupDepthList = 1005,
    kSetupModeLabel = 1006,
    kSetupSpeedGroup = 1007,
    kSetupSpeedLabel = 1008,
    kSetupQualityEndLabel = 1009,
    kSetupQualityLabel = 1010,
    kSetupResolutionLabel = 1011,
    kSetupPicture = 1012,
};

// Dialog template 101: 192 x 180 dialog units.
const plat::ui::DialogTemplate& SetupDialogTemplate();

// Reads the string table: every line trimmed of blanks, tabs and carriage returns at both ends, empty
// lines skipped, at most kSetupLineMax characters a line. The file is read through the file providers
// (a missing file is their fatal error).
std::vector<std::string> ReadSetupStrings(const char* file);

// What the OpenGL probe found.
struct SetupProbeResult {
    enum class Failure { None, PixelFormat, Context };
    Failure failure = Failure::None;
    std::string renderer;     // GL_RENDERER
    bool compression = false; // GL_EXTENSIONS holds "GL_ARB_texture_compression"
};

class SetupGlProbe {
public:
    virtual ~SetupGlProbe() = default;
    virtual SetupProbeResult Probe() = 0;
};

// Where the two records are loaded from and saved to: the renderer's registry key by default.
class SetupRecordStore {
public:
    virtual ~SetupRecordStore() = default;
    virtual void Load(gl_display_mode_c& mode, gl_renderer_settings_c& settings);
    // Each answers false when the write failed.
    virtual bool SaveMode(const gl_display_mode_c& mode);
    virtual bool SaveSettings(const gl_renderer_settings_c& settings);

    const char* maker = "";
    const char* program = "";
};

// The parts of the system the dialog uses; null takes the real one.
struct SetupServices {
    plat::VideoSystem* video = nullptr;      // the display modes (SDL's)
    SetupGlProbe* probe = nullptr;           // the dialog window's own context
    SetupRecordStore* store = nullptr;       // the renderer's registry key
    plat::ui::EventSource* events = nullptr; // the dialog window's own input
};

// The dialog of template 101 over the records it edits.
class CSetupDialog : public plat::ui::Dialog {
public:
    CSetupDialog(const char* program, const std::vector<std::string>& strings, gl_display_mode_c& mode,
                 gl_renderer_settings_c& settings, plat::VideoSystem& video, SetupGlProbe& probe);

    bool OnInitDialog() override;
    void OnOK() override;

    // The mode list's records (entry 0 the windowed one) and labels, as filled.
    const std::vector<gl_display_mode_c>& ModeEntries() const { return modes_; }
    const std::vector<std::string>& ModeLabels() const { return modeLabels_; }
    const std::vector<std::string>& DepthLabels() const { return depthLabels_; }
    const plat::ui::Surface& Picture() const { return picture_; }

private:
    void FillModes();
    void FillDepths();
    void SetUpTextureControls(bool compression);
    int Selection(int id) const;

    const char* program_;
    const std::vector<std::string>& strings_;
    gl_display_mode_c& mode_;
    gl_renderer_settings_c& settings_;
    plat::VideoSystem& video_;
    SetupGlProbe& probe_;
    std::vector<gl_display_mode_c> modes_;
    std::vector<std::string> modeLabels_;
    std::vector<std::string> depthLabels_;
    plat::ui::Surface picture_;
};

// Shows the dialog with the maker's and the program's names and the string table's file; true when
// the player chose OK (the choices are then stored), false when the player left (nothing is stored).
// Fatal (module: the program's name): "Invalid string table!", "Could not open dialog box!", and with
// location "WGL" "Could not set pixel format!" and "Could not create rendering context!".
bool SetupDialog(void* instance, const char* maker, const char* program, const char* stringTable);
bool SetupDialog(void* instance, const char* maker, const char* program, const char* stringTable,
                 const SetupServices& services);
