/*
 * Builds a fixed table of menu screens, each holding its frame name, the background variants it
 * asks for and its controls tagged by kind. Screens() assembles the whole table in one pass:
 * Buttons() turns each run of button names into controls, and lists, edits and sliders are
 * appended after them. FindScreen() builds the table once into a function-local static and returns
 * pointers into that copy, so those pointers stay valid for the rest of the run. WindowCount()
 * turns a screen's controls into the number of child windows a test should expect.
 */
#pragma once
// The frames and control names of the menu screens (the dialog classes of frontend/), as each builds its
// controls from the menu script; the walk-through of the screens holds each screen's control count to
// this table, and the menu-script check asks the script about every entry.

#include <string>
#include <vector>

namespace menutable {

// Only List changes the arithmetic in WindowCount; the other kinds count one window each.
enum class Kind { Button, Edit, List, Slider };

struct Control {
    std::string name;
    Kind kind;
};

// Control order matters to callers only through counting, but each screen keeps its buttons first.
struct Screen {
    std::string frame;
    std::vector<int> variants; // background variants, each 640 x 480
    std::vector<Control> controls;
};

// Keeps the order given, so a screen's control list starts with its buttons and anything pushed
// later follows them.
inline std::vector<Control> Buttons(std::initializer_list<const char*> names)
{
    std::vector<Control> out;
    for (const char* n : names)
        out.push_back({n, Kind::Button});
    return out;
}

// The frames and control names of the screens (dialog classes in frontend/), as each builds them.
inline std::vector<Screen> Screens()
{
    std::vector<Screen> s;
    s.push_back({"MAIN_MENU_FRAME",
                 {0},
                 Buttons({"BUTTON_NEW_GAME", "BUTTON_RESUME", "BUTTON_TUTORIAL", "BUTTON_MULTIPLAYER", "BUTTON_EXIT",
                          "BUTTON_LOADGAME", "BUTTON_SAVEGAME", "BUTTON_OPTIONS"})});
    s.push_back({"STARTGAME_FRAME", {0}, Buttons({"BUTTON_EARTH", "BUTTON_DEAMONS", "BUTTON_BACK"})});
    s.push_back({"CREDITS_FRAME", {0}, Buttons({"BUTTON_BACK"})});
    Screen options{"OPTIONS_FRAME",
                   {0},
                   Buttons({"BUTTON_CANCEL", "BUTTON_APPLY", "BUTTON_CREDITS", "BUTTON_SPEECHVOL", "BUTTON_EFFECTSVOL",
                            "RADIO_INVERTMOUSE", "RADIO_INVERTROLLER", "RADIO_HIGHLIGHTSTART"})};
    // Six sliders follow the eight options buttons, giving 14 controls and 14 windows.
    for (const char* n : {"SLIDER_SPEECHVOL", "SLIDER_MOUSEINTENSITY", "SLIDER_ROLLERSENSITIVITY",
                          "SLIDER_MOVEMENTSPEED", "SLIDER_EFFECTVOL", "SLIDER_MUSICVOL"})
        options.controls.push_back({n, Kind::Slider});
    s.push_back(options);
    // Four buttons and one list: 5 controls, but 6 windows by WindowCount.
    Screen load{"GAMELOAD_FRAME", {0}, Buttons({"BUTTON_LOAD", "BUTTON_CANCEL", "BUTTON_UP", "BUTTON_DOWN"})};
    load.controls.push_back({"LISTBOX_LOAD", Kind::List});
    s.push_back(load);
    Screen save{
        "GAMESAVE_FRAME", {0}, Buttons({"BUTTON_SAVE", "BUTTON_DELETE", "BUTTON_BACK", "BUTTON_UP", "BUTTON_DOWN"})};
    save.controls.push_back({"LISTBOX_SAVE", Kind::List});
    // Five buttons, a list and an edit box: 7 controls, 8 windows.
    save.controls.push_back({"EDITBOX_SAVENAME", Kind::Edit});
    s.push_back(save);
    // Both end-of-mission frames share one control set and both take variants 0 and 1.
    for (const char* frame : {"ENDMISSIONHUMAN_FRAME", "ENDMISSIONDEMON_FRAME"}) {
        Screen end{frame, {0, 1}, Buttons({"BUTTON_START", "BUTTON_CANCEL", "BUTTON_SAVE"})};
        end.controls.push_back({"EDITBOX_RECORDTIME", Kind::Edit});
        end.controls.push_back({"EDITBOX_MISSIONTIME", Kind::Edit});
        s.push_back(end);
    }
    Screen session{
        "MULTIPLAYER1_FRAME",
        {0},
        Buttons({"BUTTON_BACK", "BUTTON_JOIN", "BUTTON_CREATEGAME", "BUTTON_UP", "BUTTON_DOWN", "BUTTON_SEARCH"})};
    session.controls.push_back({"LISTBOX_AVAILABLEGAMES", Kind::List});
    session.controls.push_back({"EDITBOX_NICKNAME", Kind::Edit});
    session.controls.push_back({"EDITBOX_IP", Kind::Edit});
    s.push_back(session);
    Screen lobby{"MULTIPLAYER2_FRAME",
                 {0, 1},
                 Buttons({"BUTTON_BACK", "BUTTON_START", "BUTTON_OPTIONS", "BUTTON_GAMETYPELEFT",
                          "BUTTON_GAMETYPERIGHT", "BUTTON_MAPLEFT", "BUTTON_MAPRIGHT"})};
    // Each player slot n from 1 to 8 gets the ten row names with the digit appended, e.g.
    // "BUTTON_TEAM3", then "EDITBOX_PNAME3": 8 x 11 = 88 controls, plus the 7 leading buttons and
    // 2 edits makes 97.
    for (int n = 1; n <= 8; ++n) {
        const std::string k = std::to_string(n);
        for (const char* row :
             {"BUTTON_LEFTARROWP", "BUTTON_LEFTARROWPR", "BUTTON_LEFTARROWPP", "BUTTON_LEFTARROWPRP",
              "BUTTON_LEFTARROWPPP", "BUTTON_LEFTARROWPRPP", "BUTTON_COLOR", "BUTTON_TEAM", "RADIO_VAV", "RADIO_DEM"})
            lobby.controls.push_back({row + k, Kind::Button});
        lobby.controls.push_back({"EDITBOX_PNAME" + k, Kind::Edit});
    }
    lobby.controls.push_back({"EDITBOX_GAMETYPE", Kind::Edit});
    lobby.controls.push_back({"EDITBOX_MAP", Kind::Edit});
    s.push_back(lobby);
    Screen lobbyOptions{"MULTIPLAYER3_FRAME",
                        {0, 1},
                        Buttons({"BUTTON_BACK", "BUTTON_APPLY", "RADIO_RESEARCH", "RADIO_REPAIR", "RADIO_SELL",
                                 "RADIO_NOHARVEST", "RADIO_DEFAULT", "RADIO_SMALL", "RADIO_NORMAL", "RADIO_HUGE",
                                 "RADIO_CWEAK", "RADIO_CNORMAL", "RADIO_CHARD"})};
    lobbyOptions.controls.push_back({"EDITBOX_CASH", Kind::Edit});
    s.push_back(lobbyOptions);
    // The prompt lists no variants; its picture is the 101 x 61 prompt, not a 640 x 480
    // background.
    s.push_back({"PROMPT_FRAME", {}, Buttons({"BUTTON_OK", "BUTTON_CANCEL"})});
    return s;
}

// The number of child windows a screen makes for its controls: a list brings its scroll thumb.
inline std::size_t WindowCount(const Screen& screen)
{
    std::size_t n = 0;
    for (const Control& c : screen.controls)
        n += c.kind == Kind::List ? 2 : 1;
    return n;
}

inline const Screen* FindScreen(const std::string& frame)
{
    // Built on the first call and kept, so the returned pointer points into this vector; a frame
    // not in the table gives nullptr.
    static const std::vector<Screen> screens = Screens();
    for (const Screen& s : screens)
        if (s.frame == frame)
            return &s;
    return nullptr;
}

} // namespace menutable
