#pragma once
// rts_build_menu_c (HUD element "BUILD_MENU"): starts and cancels production and research. A row of tabs
// (the research tab, then one tab per producing type of the active side: each prototype with the Builder
// or Factory flag, in the order of its classes and of their prototypes, with the type's icon on its tab)
// and, under the current tab, a grid of icons: the first inventions of the side's invention classes on
// the research tab (with the further inventions of a class in the rows below while its chain is open),
// the producer's build options on a build tab. Each icon carries a progress object held at the running
// job's progress and a stack object held at the number of queued jobs. A left click queues one job, a
// right click cancels one; the tooltip box explains the item or tab under the pointer.
//
// The grid scene's children are the slots in row-major order (LINES rows; a LINES at or below 0 gives no
// slots), the tab scene's children the tabs, the first the research tab. Icons, progress and stack
// objects are clones of the masters (or of an entry's own icon) parented to their slot. A click on a slot
// without entry does nothing. Each tab stands on a frame, a clone of the "Empty" icon just behind it that
// keeps its own transparency, as the grid's items stand on their slots: a tab dissolved while the pointer
// is away shows against that frame, not against a light ground.
//
// While the pointer is over the menu it holds the pointer (the view's focus mode off) and consumes the
// mouse events. The menu is over the pointer only where it draws, within its configured area: on its row
// of tabs or on the grid's rows in use, each the rectangle its objects cover on the screen as their scene
// file placed them (measured once, through the scene's camera). Open field beside the grid or under the
// tab row is the view's, so that a press there reaches the lasso and the object selector. Main thread
// only.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/strings/CCountedString.h"
#include "world/window/Window.h"

class geom_object_c;
class rts_environment_c;
class rts_invention_c;
class rts_layout_c;
class rts_object_c;
class rts_speech_c;
class rts_species_c;
class rts_tooltip_box_c;
class scene_c;

// One occupied grid slot: its entry (a build option or an invention; neither for an "Empty" slot) and
// the three clones in the grid scene, which the item removes and deletes with itself.
class rts_build_menu_item_c {
public:
    rts_build_menu_item_c(scene_c* grid, geom_object_c* slot, uint32_t index, rts_object_c* option,
                          rts_invention_c* invention, const geom_object_c* icon, const geom_object_c* progress,
                          const geom_object_c* stack);
    ~rts_build_menu_item_c();
    rts_build_menu_item_c(const rts_build_menu_item_c&) = delete;
    rts_build_menu_item_c& operator=(const rts_build_menu_item_c&) = delete;

    bool has_entry() const { return option != nullptr || invention != nullptr; }

    scene_c* grid;
    uint32_t index;             // grid slot
    rts_object_c* option;       // build tab
    rts_invention_c* invention; // research tab
    geom_object_c* icon = nullptr;
    float icon_end = 0.0f; // the icon's animation end as cloned
    geom_object_c* progress = nullptr;
    geom_object_c* stack = nullptr;
    bool chain_shown = false; // a top-row research item: the further inventions of its class have items
};

class rts_build_menu_c : public rts_window_c {
public:
    struct config_t {
        scene_c* grid = nullptr; // owned, "Build Menu"
        scene_c* tabs = nullptr; // owned, "Build Menu Selector"
        float x = 0.0f, y = 0.0f, width = 0.0f, line_height = 0.0f;
        int32_t lines = 0;
        geom_object_c* empty = nullptr; // owned masters "Empty", "Time", "Stack" (null: none)
        geom_object_c* time = nullptr;
        geom_object_c* stack = nullptr;
        rts_tooltip_box_c* tooltip = nullptr; // owned
        CCountedString research_text;
        float dissolve_inactive = 0.0f, dissolve_active = 0.0f, dissolve_selected = 0.0f;
        rts_speech_c* build_speech = nullptr; // owned cues "Build", "Research", "Cancel" (null: silent)
        rts_speech_c* research_speech = nullptr;
        rts_speech_c* cancel_speech = nullptr;
    };
    static constexpr uint32_t kResearchTab = 0;

    rts_build_menu_c(const char* name, rts_layout_c* level, rts_environment_c* environment, config_t config);
    ~rts_build_menu_c() override;

    bool update(float time, float dt) override;
    void render(float time, float dt, float curtain) override;
    // The tooltip, over the level's windows.
    void render_over(float time, float dt, float curtain) override;
    bool mouse_move(float x, float y, float dx, float dy) override;
    bool mouse_wheel(float delta) override { return activity(); }
    bool left_button_down() override { return activity(); }
    bool right_button_down() override { return activity(); }
    bool left_button_double_click() override { return activity(); }
    bool right_button_double_click() override { return activity(); }
    bool middle_button_down() override { return activity(); }
    bool middle_button_click() override { return activity(); }
    bool middle_button_double_click() override { return activity(); }
    bool left_button_up() override;
    bool right_button_up() override;
    bool middle_button_up() override;
    bool left_button_click() override;
    bool right_button_click() override;
    uint32_t count_faces() override;
    uint32_t count_visible_faces() override;

    // ---- state (tests)
    scene_c* get_grid_scene() const { return grid_.get(); }
    scene_c* get_tab_scene() const { return tab_scene_.get(); }
    uint32_t get_current_tab() const { return current_tab_; }
    uint32_t get_tab_count() const { return static_cast<uint32_t>(tabs_.size()); }
    geom_object_c* get_tab(uint32_t i) const { return tabs_[i].object; }
    geom_object_c* get_tab_progress(uint32_t i) const { return tabs_[i].progress; }
    uint32_t get_slots_per_row() const { return slots_per_row_; }
    uint32_t get_rows_in_use() const { return rows_in_use_; }
    bool is_pointer_inside() const { return inside_; }
    const std::vector<std::unique_ptr<rts_build_menu_item_c>>& items() const { return items_; }
    // How many times the items were rebuilt.
    uint32_t get_rebuild_count() const { return rebuilds_; }
    // The producer of a tab (none for the research tab and for a tab without producer).
    rts_object_c* get_producer(uint32_t tab) const;
    // The producing type a build tab stands for (none for the research tab and for a tab to spare), and
    // the clone of its icon on the tab.
    rts_object_c* get_tab_type(uint32_t tab) const { return tab < tabs_.size() ? tabs_[tab].type : nullptr; }
    geom_object_c* get_tab_icon(uint32_t tab) const { return tab < tabs_.size() ? tabs_[tab].icon : nullptr; }
    geom_object_c* get_tab_frame(uint32_t tab) const { return tab < tabs_.size() ? tabs_[tab].frame : nullptr; }
    geom_object_c* get_hovered() const { return hovered_; }
    void set_hovered(geom_object_c* object) { hovered_ = object; }
    rts_tooltip_box_c* get_tooltip() const { return tooltip_.get(); }

    // The queue count and progress of an item's entry (0 for an empty slot).
    uint32_t count_of(const rts_build_menu_item_c& item) const;
    float progress_of(const rts_build_menu_item_c& item) const;
    // An item is available when it has an entry and, for an invention, its class is not yet researched.
    bool is_available(const rts_build_menu_item_c& item) const;

protected:
    // The object under the pointer: the nearest hit of the ray through the pointer in the grid scene,
    // else in the tab scene.
    virtual geom_object_c* pick() const;

private:
    // A rectangle of the screen in fractions (0..1 from the left and from the top); empty while x0 > x1.
    struct screen_area_t {
        float x0 = std::numeric_limits<float>::max(), y0 = std::numeric_limits<float>::max();
        float x1 = -std::numeric_limits<float>::max(), y1 = -std::numeric_limits<float>::max();
        bool contains(float x, float y) const { return x0 <= x && x <= x1 && y0 <= y && y <= y1; }
        void add(const screen_area_t& other);
    };
    struct tab_t {
        geom_object_c* object = nullptr;
        float end = 0.0f; // animation end as loaded
        geom_object_c* progress = nullptr;
        rts_object_c* type = nullptr;     // the producing type it stands for (none: a tab to spare)
        geom_object_c* icon = nullptr;    // a clone of the type's icon, a child of the tab
        geom_object_c* frame = nullptr;   // a clone of "Empty" behind the tab, never dissolved
        rts_object_c* producer = nullptr; // this frame's
    };

    bool activity();
    // The screen area that objects of one of the menu's scenes cover, as placed in that scene.
    static screen_area_t drawn_area(scene_c* scene, const std::vector<geom_object_c*>& objects);
    // The pointer at (x, y) is over the menu: inside the configured area, on the tab row or a grid row
    // in use.
    bool is_over(float x, float y) const;
    bool is_research_tab() const { return current_tab_ == kResearchTab; }
    bool tab_available(uint32_t i) const { return i == kResearchTab || (i < tabs_.size() && tabs_[i].producer); }
    void find_producers(rts_species_c* side);
    void show_type(std::size_t tab, rts_object_c* type);
    bool rebuild_due();
    bool chain_open(const rts_build_menu_item_c& item, const rts_invention_c* hovered_invention) const;
    const rts_invention_c* hovered_invention() const;
    rts_build_menu_item_c* hovered_item() const;
    int hovered_tab() const;
    void rebuild();
    void add_item(uint32_t slot, rts_object_c* option, rts_invention_c* invention);
    void show_item(rts_build_menu_item_c& item);
    void show_tab(uint32_t i);
    const char* tooltip_text();
    void play(rts_speech_c* cue);

    rts_layout_c* level_;
    rts_environment_c* environment_;
    config_t config_;
    std::unique_ptr<scene_c> grid_, tab_scene_;
    std::unique_ptr<geom_object_c> empty_, time_, stack_;
    std::unique_ptr<rts_tooltip_box_c> tooltip_;
    std::unique_ptr<rts_speech_c> build_speech_, research_speech_, cancel_speech_;
    std::vector<geom_object_c*> slots_; // the grid scene's children as loaded
    uint32_t slots_per_row_ = 0;
    screen_area_t tab_area_;                // the row of tabs, all of them
    std::vector<screen_area_t> row_areas_; // each grid row's slots
    std::vector<std::unique_ptr<rts_build_menu_item_c>> items_;
    uint32_t rows_in_use_ = 1;
    std::vector<tab_t> tabs_;
    std::vector<const rts_object_c*> untabbed_; // producing types without a tab, each warned of once
    geom_object_c* hovered_ = nullptr;
    uint32_t current_tab_ = 1;
    uint32_t items_tab_ = UINT32_MAX; // the tab the items were built for (none yet)
    uint32_t producer_id_ = 0;
    float pointer_x_ = 0.5f, pointer_y_ = 0.5f;
    bool inside_ = true;
    float now_ = 0.0f;
    float last_activity_ = 0.0f;
    uint32_t rebuilds_ = 0;
    std::string text_; // the tooltip's text, reused
};
