/*
 * Runs the build menu window, which has two scenes: a tab row and a grid of slots. Each update
 * finds the active side's producers and fills the tabs with them, then picks a valid current tab
 * and rebuilds the grid's items when the producer, its options or a research chain changed. After
 * that it holds every item's and tab's animation and dissolve at the values of the moment. Render
 * draws both scenes and then picks the object under the pointer into hovered_, which the next
 * update, the tooltip and the clicks read. Clicks on a hovered icon queue or cancel jobs, and
 * clicks on a hovered tab switch tabs.
 */
#include "interface/BuildMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/errors/ErrorLog.h"
#include "engine/objects/GeomObject.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/FadingBox.h"
#include "interface/PointerHandOver.h"
#include "interface/PointerRay.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"
#include "world/sound/Speech.h"

namespace {

// The flags find_producers passes to has_class to decide whether a prototype gets a build tab.
constexpr uint32_t kProducerFlags = OBJECT_BUILDER | OBJECT_FACTORY;
// How far behind its tab a tab's frame stands (the overlay's units, away from its camera), so that the
// frame is drawn first.
constexpr float kFrameBehind = 0.01f;

// Returns null when there is no master, so each optional master from the config simply yields no
// clone. The clone is inserted into the scene and parented to the slot, so it follows the slot's
// placement. Only the grid items' icons pass true for the second flag.
geom_object_c* clone_into(scene_c* grid, const geom_object_c* master, geom_object_c* slot, bool seen_by_rays)
{
    if (master == nullptr)
        return nullptr;
    geom_object_c* clone = master->clone();
    clone->set_flags(true, seen_by_rays);
    grid->insert_object(clone);
    grid->set_object_parent(clone, slot);
    return clone;
}

// The animation held at one time point.
void hold(geom_object_c* o, float frame)
{
    // The progress and stack clones use the held frame as their displayed value, so start and end
    // must match. Otherwise the animation would run away from the value.
    if (o != nullptr) {
        o->start_time = frame;
        o->end_time = frame;
    }
}

// Null-tolerant, because the progress, stack and tab icon clones may not exist.
void dissolve(geom_object_c* o, float value)
{
    if (o != nullptr)
        o->dissolve = value;
}

// The stored value of a queue entry over its prototype's cost (0 for a cost not above 0).
float production_progress(const rts_object_c* producer, std::size_t i)
{
    // Example: cost 200 with 50 spent gives 0.25. A cost of 0 or below gives 0 instead of dividing
    // by it.
    const float cost = producer->get_queue_prototypes()[i]->get_cost();
    return cost > 0.0f ? static_cast<float>(producer->get_queue_spent()[i] / cost) : 0.0f;
}

// The progress of the first queued job of that option.
float production_progress(const rts_object_c* producer, const rts_object_c* option)
{
    // Only the first match counts. For a queue [A, B, A], the progress of A is that of the first
    // A.
    const auto& queue = producer->get_queue_prototypes();
    for (std::size_t i = 0; i < queue.size(); ++i)
        if (queue[i] == option)
            return production_progress(producer, i);
    return 0.0f;
}

// The progress of the first queued job with progress.
float production_progress(const rts_object_c* producer)
{
    // Jobs not yet started have progress 0, so this finds the job actually running, for the tab's
    // progress clone.
    for (std::size_t i = 0; i < producer->get_queue_prototypes().size(); ++i)
        if (const float p = production_progress(producer, i); p != 0.0f)
            return p;
    return 0.0f;
}

} // namespace

// ---- rts_build_menu_item_c

rts_build_menu_item_c::rts_build_menu_item_c(scene_c* grid_scene, geom_object_c* slot, uint32_t slot_index,
                                             rts_object_c* build_option, rts_invention_c* entry_invention,
                                             const geom_object_c* icon_master, const geom_object_c* progress_master,
                                             const geom_object_c* stack_master)
    : grid(grid_scene), index(slot_index), option(build_option), invention(entry_invention)
{
    // The icon's loaded end time is kept, because show_item holds the icon at frame 0 and restores
    // this end only while it is hovered.
    icon = clone_into(grid, icon_master, slot, true);
    if (icon != nullptr)
        icon_end = icon->end_time;
    // Both of these clones pass false for the second flag, like every clone here other than the
    // icon.
    progress = clone_into(grid, progress_master, slot, false);
    stack = clone_into(grid, stack_master, slot, false);
}

rts_build_menu_item_c::~rts_build_menu_item_c()
{
    // Each clone is taken out of the grid scene, so no clone outlives its item.
    for (geom_object_c* o : {icon, progress, stack})
        if (o != nullptr)
            grid->remove_object(o);
}

// ---- rts_build_menu_c

rts_build_menu_c::rts_build_menu_c(const char* name, rts_layout_c* level, rts_environment_c* environment,
                                   config_t config)
    : rts_window_c(name), level_(level), environment_(environment), config_(std::move(config)), grid_(config_.grid),
      tab_scene_(config_.tabs), empty_(config_.empty), time_(config_.time), stack_(config_.stack),
      tooltip_(config_.tooltip), build_speech_(config_.build_speech), research_speech_(config_.research_speech),
      cancel_speech_(config_.cancel_speech)
{
    // The unique_ptr members now own these objects. Nulling the copies leaves config_ holding only
    // the plain settings (area, lines, dissolve values, texts).
    config_.grid = config_.tabs = nullptr;
    config_.empty = config_.time = config_.stack = nullptr;
    config_.tooltip = nullptr;
    config_.build_speech = config_.research_speech = config_.cancel_speech = nullptr;
    // The grid's children in scene order are the slots, row-major.
    if (grid_)
        for (geom_object_c* o = grid_->objects().head(); o != nullptr; o = o->next)
            slots_.push_back(o);
    // A row count at or below 0 would divide by zero: no slots then.
    if (config_.lines > 0)
        slots_per_row_ = static_cast<uint32_t>(slots_.size()) / static_cast<uint32_t>(config_.lines);
    // Integer division: 10 slots over 3 lines gives 3 per row, and the tenth slot is never used.
    if (slots_per_row_ > 0)
        for (int32_t row = 0; row < config_.lines; ++row) {
            // Row r starts at slot r × slots_per_row_. With 3 per row, row 2 starts at slot 6.
            const auto first = slots_.begin() + static_cast<std::ptrdiff_t>(row) * slots_per_row_;
            // Measured once, here. Later moves of the slots do not change the area is_over tests.
            row_areas_.push_back(drawn_area(grid_.get(), std::vector<geom_object_c*>(first, first + slots_per_row_)));
        }
    if (tab_scene_) {
        std::vector<geom_object_c*> children;
        for (geom_object_c* o = tab_scene_->objects().head(); o != nullptr; o = o->next)
            children.push_back(o);
        // One rectangle covering every tab, the research tab included.
        tab_area_ = drawn_area(tab_scene_.get(), children);
        for (geom_object_c* o : children) {
            tab_t tab;
            tab.object = o;
            // Kept so show_tab can let a hovered tab animate to its loaded end.
            tab.end = o->end_time;
            // The progress clone of a tab uses the same "Time" master as the grid items.
            tab.progress = clone_into(tab_scene_.get(), time_.get(), o, false);
            tab.frame = clone_into(tab_scene_.get(), empty_.get(), o, false);
            if (tab.frame != nullptr)
                tab.frame->position = CVector3(0.0f, 0.0f, kFrameBehind);
            tabs_.push_back(tab);
        }
    }
}

// Clearing in the body runs each item's destructor while grid_ still exists, so remove_object
// reaches a live scene.
rts_build_menu_c::~rts_build_menu_c() { items_.clear(); }

// Union of two rectangles. Adding to a default, empty area yields the other rectangle exactly,
// because the defaults are ±max.
void rts_build_menu_c::screen_area_t::add(const screen_area_t& other)
{
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
}

rts_build_menu_c::screen_area_t rts_build_menu_c::drawn_area(scene_c* scene,
                                                             const std::vector<geom_object_c*>& objects)
{
    // On any early return the area stays empty and contains no point, so that part of the menu
    // never counts as under the pointer.
    screen_area_t area;
    if (scene == nullptr)
        return area;
    // The camera the scene renders with: its selected one, else its first.
    camera_c* camera = scene->get_selected_camera() != nullptr ? scene->get_selected_camera() : scene->cameras().head();
    if (camera == nullptr)
        return area;
    // The camera and the objects where the scene's file put them (the frames place them the same way).
    camera->update_transform(nullptr);
    // Sets the camera's projection scales from the scene's renderer, ready for the divide below.
    camera->set_projection(scene->get_renderer());
    for (geom_object_c* o : objects) {
        // Each object's world matrix is refreshed before its bounds are read in world space.
        o->update_transform(nullptr);
        bounds_c bounds;
        if (!o->add_world_bounds(&bounds, o->world_matrix, false))
            continue; // nothing drawn
        // Bits 0, 1 and 2 of the corner index choose max or min on x, y and z. For example, corner
        // 5 (binary 101) is (max x, min y, max z).
        for (int corner = 0; corner < 8; ++corner) {
            const CVector3 p((corner & 1) != 0 ? bounds.maximum.x : bounds.minimum.x,
                             (corner & 2) != 0 ? bounds.maximum.y : bounds.minimum.y,
                             (corner & 4) != 0 ? bounds.maximum.z : bounds.minimum.z);
            const CVector3 v = camera->view_matrix.TransformPoint(p);
            if (v.z <= 0.0f)
                continue; // behind the camera
            // Perspective divide into screen fractions. For example, v = (1, 0, 2) with scale 1
            // gives x = 0.5 + 0.5 × 1/2 = 0.75. y is negated because screen fractions grow
            // downward.
            const float x = 0.5f + 0.5f * v.x / (v.z * camera->projection_scale_x);
            const float y = 0.5f - 0.5f * v.y / (v.z * camera->projection_scale_y);
            area.add({x, y, x, y});
        }
    }
    return area;
}

bool rts_build_menu_c::is_over(float x, float y) const
{
    // Only the rows in use count. For example, 2 rows of line height 0.05 reach 0.1 below
    // config_.y.
    const float height = static_cast<float>(rows_in_use_) * config_.line_height;
    if (x < config_.x || x > config_.x + config_.width || y < config_.y || y > config_.y + height)
        return false;
    // The configured rectangle bounds the test, and the drawn areas narrow it. Open field inside
    // the rectangle therefore stays the view's.
    if (tab_area_.contains(x, y))
        return true;
    // Rows beyond rows_in_use_, or without a measured area, never count.
    for (std::size_t row = 0; row < rows_in_use_ && row < row_areas_.size(); ++row)
        if (row_areas_[row].contains(x, y))
            return true;
    return false;
}

rts_object_c* rts_build_menu_c::get_producer(uint32_t tab) const
{
    // Tab 0 never has a producer, and an index past the tabs gives null rather than reading out of
    // range.
    return tab != kResearchTab && tab < tabs_.size() ? tabs_[tab].producer : nullptr;
}

void rts_build_menu_c::find_producers(rts_species_c* side)
{
    // Tab t stands for the t-th producing type of the side: its classes in order, each class's
    // prototypes in order, those with the Builder or Factory flag. A class may hold several producing
    // types (a headquarters and a second factory): each has a tab of its own, so every building the
    // side owns is within reach.
    // A producing type beyond the tab scene's tabs (a side with more of them than the scene has tabs for)
    // cannot be reached from the menu: said once, naming the type.
    std::size_t t = 1;
    if (side != nullptr)
        for (const auto& object_class : side->object_classes())
            for (rts_object_c* p = object_class->get_head(); p != nullptr; p = p->get_next()) {
                if (!p->has_class(kProducerFlags))
                    continue;
                if (t < tabs_.size()) {
                    show_type(t, p);
                    // The tab's producer is whatever the environment finds for the type. Null
                    // leaves the tab unavailable through tab_available.
                    tabs_[t++].producer = environment_->find_object_of_type(p);
                } else if (std::find(untabbed_.begin(), untabbed_.end(), p) == untabbed_.end()) {
                    untabbed_.push_back(p);
                    ErrorLog::Warning("RTS", p->get_name().c_str(), "No build tab left for this producing type!");
                }
            }
    // Leftover tabs lose their type (and so their icon) and their producer. They then show as
    // unavailable.
    for (; t < tabs_.size(); ++t) {
        show_type(t, nullptr);
        tabs_[t].producer = nullptr;
    }
}

void rts_build_menu_c::show_type(std::size_t t, rts_object_c* type)
{
    tab_t& tab = tabs_[t];
    // Called on every update, the method clones a new icon only when the tab's type really
    // changed.
    if (tab.type == type)
        return;
    tab.type = type;
    if (tab.icon != nullptr) {
        // The old type's icon clone leaves the scene before any new one is made.
        tab_scene_->remove_object(tab.icon);
        tab.icon = nullptr;
    }
    // The type's own picture on its tab, square within the tab's height and passed by the pointer's
    // ray, which is to find the tab.
    const geom_object_c* picture = type != nullptr ? type->get_icon() : nullptr;
    if (picture == nullptr || !tab_scene_)
        return;
    tab.icon = clone_into(tab_scene_.get(), picture, tab.object, false);
    tab.icon->position = CVector3(0.0f, 0.0f, -kFrameBehind); // in front of the tab, drawn after it
    const CVector3 size = tab.object->scale;
    // The icon is a child of the tab, so it inherits the tab's scale. A tab of scale (4, 1) gives
    // the icon (0.25, 1), and (4 × 0.25, 1) is square. A tab of (1, 2) gives (1, 0.5). With both
    // sizes at 0 the clone's scale is left as cloned.
    if (size.x > size.y && size.x > 0.0f)
        tab.icon->scale = CVector3(size.y / size.x, 1.0f, 1.0f);
    else if (size.y > 0.0f)
        tab.icon->scale = CVector3(1.0f, size.x / size.y, 1.0f);
}

uint32_t rts_build_menu_c::count_of(const rts_build_menu_item_c& item) const
{
    // Research counts come from the active side. Build counts come from the current tab's
    // producer. An empty slot gives 0.
    if (item.invention != nullptr) {
        const rts_species_c* side = level_->get_active_species();
        return side != nullptr ? side->count_research_of(item.invention) : 0;
    }
    const rts_object_c* producer = get_producer(current_tab_);
    return item.option != nullptr && producer != nullptr ? producer->count_queued(item.option) : 0;
}

float rts_build_menu_c::progress_of(const rts_build_menu_item_c& item) const
{
    // Follows the same split as count_of: the side's research progress, or the progress of the
    // first queued job of the option.
    if (item.invention != nullptr) {
        const rts_species_c* side = level_->get_active_species();
        return side != nullptr ? side->get_research_progress(item.invention) : 0.0f;
    }
    const rts_object_c* producer = get_producer(current_tab_);
    return item.option != nullptr && producer != nullptr ? production_progress(producer, item.option) : 0.0f;
}

bool rts_build_menu_c::is_available(const rts_build_menu_item_c& item) const
{
    // An invention without a class is always available. One with a class is available until that
    // class is researched.
    if (item.invention != nullptr)
        return item.invention->get_invention_class() == nullptr ||
               !item.invention->get_invention_class()->is_researched();
    return item.option != nullptr;
}

// pick returns the icon clone, so items are matched by their icon.
rts_build_menu_item_c* rts_build_menu_c::hovered_item() const
{
    if (hovered_ == nullptr)
        return nullptr;
    for (const auto& item : items_)
        if (item->icon == hovered_)
            return item.get();
    return nullptr;
}

int rts_build_menu_c::hovered_tab() const
{
    if (hovered_ == nullptr)
        return -1;
    // Only the tab objects themselves match. Their icons, frames and progress clones give -1.
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].object == hovered_)
            return static_cast<int>(i);
    return -1;
}

const rts_invention_c* rts_build_menu_c::hovered_invention() const
{
    const rts_build_menu_item_c* item = hovered_item();
    return item != nullptr ? item->invention : nullptr;
}

// A chain opens for an available top-row invention whose class holds at least two inventions. It
// opens when the hovered invention is any invention of that class, or when the side has research
// of any of them. Moving from the top item down onto a chain item therefore keeps the chain open.
bool rts_build_menu_c::chain_open(const rts_build_menu_item_c& item, const rts_invention_c* hovered) const
{
    const rts_species_c* side = level_->get_active_species();
    if (item.invention == nullptr || side == nullptr || !is_available(item))
        return false;
    const rts_invention_class_c* chain = item.invention->get_invention_class();
    if (chain == nullptr || chain->inventions().size() < 2)
        return false;
    for (const auto& invention : chain->inventions())
        if (invention.get() == hovered || side->count_research_of(invention.get()) > 0)
            return true;
    return false;
}

bool rts_build_menu_c::rebuild_due()
{
    const rts_object_c* producer = get_producer(current_tab_);
    // Id 0 stands for no producer, so losing the producer also counts as a change.
    const uint32_t id = producer != nullptr ? producer->get_id() : 0;
    // Items never built, or built for another tab, are due as well: a menu that starts on the research
    // tab has no producer to change.
    bool due = items_tab_ != current_tab_;
    // For example, the producing building was replaced by another instance of the type.
    if (id != producer_id_) {
        producer_id_ = id;
        due = true;
    }
    if (due)
        return true;
    // On a build tab, items are due when any item's option no longer matches the producer's
    // template at that index. Templates past the grid's slots are never compared.
    if (!is_research_tab()) {
        if (producer == nullptr)
            return false;
        const auto& options = producer->product_templates();
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i]->option != (i < options.size() ? options[i] : nullptr))
                return true;
        return false;
    }
    // On the research tab, items are due when a top-row item's chain should open or close.
    const rts_invention_c* hovered = hovered_invention();
    for (const auto& item : items_) {
        if (item->index >= slots_per_row_)
            continue; // only the top row's items carry a chain
        const bool open = chain_open(*item, hovered);
        if (open == item->chain_shown)
            continue;
        // A chain that should close stays open while the pointer rests inside on nothing.
        if (!open && inside_ && hovered_ == nullptr)
            continue;
        return true;
    }
    return false;
}

void rts_build_menu_c::add_item(uint32_t slot, rts_object_c* option, rts_invention_c* invention)
{
    // The icon comes from the option, else from the invention, else from the "Empty" master. That
    // last may also be null, which leaves the item without an icon.
    const geom_object_c* icon = option != nullptr      ? option->get_icon()
                                : invention != nullptr ? invention->get_icon()
                                                       : nullptr;
    if (icon == nullptr)
        icon = empty_.get();
    // Slot must be below slots_.size(). The chain items rebuild adds stay below lines ×
    // slots_per_row_, which is at most that size.
    items_.push_back(std::make_unique<rts_build_menu_item_c>(grid_.get(), slots_[slot], slot, option, invention, icon,
                                                             time_.get(), stack_.get()));
}

void rts_build_menu_c::rebuild()
{
    // Read before clearing, because hovered_invention goes through the items' icons.
    const rts_invention_c* hovered = hovered_invention();
    items_.clear();
    items_tab_ = current_tab_;
    if (hovered_tab() < 0)
        hovered_ = nullptr; // it was one of the clones just deleted, or nothing of ours
    ++rebuilds_;
    // A build tab always uses only the top row.
    rows_in_use_ = 1;
    if (!grid_)
        return;
    rts_species_c* side = level_->get_active_species();
    const rts_object_c* producer = get_producer(current_tab_);
    // Every slot of the top row gets an item, an empty one too, so rebuild_due can compare items
    // to templates by index.
    for (uint32_t s = 0; s < slots_per_row_; ++s) {
        rts_object_c* option = nullptr;
        rts_invention_c* invention = nullptr;
        if (!is_research_tab()) {
            if (producer != nullptr && s < producer->product_templates().size())
                option = producer->product_templates()[s];
        } else if (side != nullptr && s < side->invention_classes().size()) {
            const auto& inventions = side->invention_classes()[s]->inventions();
            if (!inventions.empty())
                invention = inventions.front().get();
        }
        add_item(s, option, invention);
    }
    if (!is_research_tab())
        return;
    // The chains: the further inventions of an open class in the rows below its top-row item.
    const std::size_t top = items_.size();
    uint32_t deepest = 0;
    for (std::size_t c = 0; c < top; ++c) {
        rts_build_menu_item_c& item = *items_[c];
        item.chain_shown = chain_open(item, hovered);
        if (!item.chain_shown)
            continue;
        const auto& inventions = item.invention->get_invention_class()->inventions();
        uint32_t row = 1;
        // A chain longer than the grid is cut. With 3 lines and a class of 4 inventions,
        // inventions 1 and 2 fill rows 1 and 2 under the class's column.
        for (std::size_t i = 1; i < inventions.size() && row < static_cast<uint32_t>(config_.lines); ++i, ++row) {
            add_item(item.index + row * slots_per_row_, nullptr, inventions[i].get());
            deepest = std::max(deepest, row);
        }
    }
    // For example, a deepest chain item in row 2 makes 3 rows in use, which is_over then accepts.
    rows_in_use_ = deepest + 1;
}

void rts_build_menu_c::show_item(rts_build_menu_item_c& item)
{
    const uint32_t n = count_of(item);
    // Icons rest at frame 0 and animate only while hovered (below).
    hold(item.icon, 0.0f);
    hold(item.progress, progress_of(item));
    hold(item.stack, static_cast<float>(n));
    const float inactive = config_.dissolve_inactive, active = config_.dissolve_active;
    const float selected = config_.dissolve_selected;
    // The progress and stack marks show as selected while jobs are queued, even when nothing is
    // hovered.
    float icon = active, marks = n == 0 ? active : selected;
    // The pointer is away and nothing is queued, so everything fades to the inactive value.
    if (!inside_ && n == 0) {
        icon = marks = inactive;
    } else if (!is_available(item)) {
        // Midway value: inactive 0.8 and active 0.2 give 0.5.
        icon = marks = 0.5f * (inactive + active);
    } else if (item.icon != nullptr && item.icon == hovered_) {
        item.icon->end_time = item.icon_end; // the hovered icon animates
        icon = marks = selected;
    }
    dissolve(item.icon, icon);
    dissolve(item.progress, marks);
    dissolve(item.stack, marks);
}

void rts_build_menu_c::show_tab(uint32_t i)
{
    tab_t& tab = tabs_[i];
    float p = 0.0f;
    uint32_t n = 0;
    // The research tab shows the side's overall research. A build tab shows its producer's running
    // job and queue length.
    if (i == kResearchTab) {
        if (const rts_species_c* side = level_->get_active_species()) {
            p = side->get_research_progress();
            n = side->get_research_count();
        }
    } else if (tab.producer != nullptr) {
        p = production_progress(tab.producer);
        n = static_cast<uint32_t>(tab.producer->get_queue_prototypes().size());
    }
    // The tab's animation is stopped every update and released to its loaded end only while the
    // tab is hovered.
    tab.object->end_time = tab.object->start_time;
    hold(tab.progress, p);
    const float inactive = config_.dissolve_inactive, active = config_.dissolve_active;
    const float selected = config_.dissolve_selected;
    float value = active;
    if (!inside_ && n == 0) {
        value = inactive;
    } else if (!tab_available(i)) {
        value = 0.5f * (inactive + active);
    } else if (tab.object == hovered_) {
        tab.object->end_time = tab.end;
        value = selected;
    } else if (i == current_tab_) {
        value = 0.5f * (selected + active);
    }
    dissolve(tab.object, value);
    dissolve(tab.progress, value);
    dissolve(tab.icon, value);
}

bool rts_build_menu_c::update(float time, float dt)
{
    now_ = time;
    // Producers are found first, so tab_available reflects this update before the current tab is
    // checked.
    find_producers(level_->get_active_species());
    // A current tab that lost its producer falls to the first available build tab, or else to
    // research.
    if (current_tab_ != kResearchTab && !tab_available(current_tab_)) {
        current_tab_ = kResearchTab;
        for (uint32_t t = 1; t < tabs_.size(); ++t)
            if (tab_available(t)) {
                current_tab_ = t;
                break;
            }
    }
    // The items are rebuilt before they are shown, so new clones get their hold and dissolve
    // values this update.
    if (rebuild_due())
        rebuild();
    for (auto& item : items_)
        show_item(*item);
    for (uint32_t i = 0; i < tabs_.size(); ++i)
        show_tab(i);
    return true;
}

geom_object_c* rts_build_menu_c::pick() const
{
    // The tabs are picked along the grid's ray.
    CVector3 origin, direction;
    // A single ray, built through the grid scene, serves both scenes.
    if (!pointer_ray(grid_.get(), pointer_x_, pointer_y_, origin, direction))
        return nullptr;
    // The grid wins: the tab scene is tried only when nothing in the grid is hit.
    geom_object_c* hit = grid_->pick(origin, direction);
    if (hit == nullptr && tab_scene_)
        hit = tab_scene_->pick(origin, direction);
    return hit;
}

const char* rts_build_menu_c::tooltip_text()
{
    char cost[32];
    if (const rts_build_menu_item_c* item = hovered_item(); item != nullptr && is_available(*item)) {
        const bool invention = item->invention != nullptr;
        const char* nickname = invention ? item->invention->nickname.c_str() : item->option->nickname.c_str();
        const float value = invention ? item->invention->cost : item->option->get_cost();
        // The cost is rounded up, so 99.2 prints as " 100". 32 bytes hold any long long with its
        // space.
        std::snprintf(cost, sizeof cost, " %lld", static_cast<long long>(std::ceil(value)));
        text_.assign(nickname);
        text_ += cost;
        if (invention) {
            text_ += '\n';
            text_ += item->invention->description.c_str();
        }
        // Points into text_, which stays valid until the next call.
        return text_.c_str();
    }
    const int tab = hovered_tab();
    // For a build tab, tab_available guarantees a producer, so the nickname read below has an
    // object.
    if (tab < 0 || !tab_available(static_cast<uint32_t>(tab)))
        return nullptr;
    if (tab == static_cast<int>(kResearchTab))
        return config_.research_text.c_str();
    return tabs_[tab].producer->nickname.c_str();
}

void rts_build_menu_c::render(float time, float dt, float curtain)
{
    if (tab_scene_) {
        // curtain goes to both scenes as their transparency.
        tab_scene_->set_transparency(curtain);
        tab_scene_->render(time);
    }
    if (grid_) {
        grid_->set_transparency(curtain);
        grid_->render(time);
    }
    // The pick comes after drawing, so hovered_ serves the next update and clicks. It is null
    // while the pointer is outside the menu.
    hovered_ = inside_ ? pick() : nullptr;
}

void rts_build_menu_c::render_over(float time, float dt, float curtain)
{
    const rts_species_c* side = level_->get_active_species();
    // No tooltip box or no active side means nothing is drawn. A null text is still passed on.
    if (!tooltip_ || side == nullptr)
        return;
    const char* text = tooltip_text();
    const float colour[3] = {side->color.x, side->color.y, side->color.z};
    // The box is tinted in the active side's colour.
    tooltip_->render(time, last_activity_, pointer_x_, pointer_y_, text, colour, curtain);
}

bool rts_build_menu_c::activity()
{
    last_activity_ = now_;
    // Returns false while the pointer is inside the menu, as the click handlers do.
    return !inside_;
}

bool rts_build_menu_c::left_button_up()
{
    last_activity_ = now_;
    // Every release is recorded as activity and returns true, wherever the pointer is.
    return true;
}

bool rts_build_menu_c::right_button_up()
{
    last_activity_ = now_;
    return true;
}

bool rts_build_menu_c::middle_button_up()
{
    last_activity_ = now_;
    return true;
}

bool rts_build_menu_c::mouse_move(float x, float y, float dx, float dy)
{
    // Only a real move or a change of position counts as activity. A repeated event with the same
    // position leaves last_activity_ alone.
    if (dx != 0.0f || dy != 0.0f || x != pointer_x_ || y != pointer_y_) {
        last_activity_ = now_;
        pointer_x_ = x;
        pointer_y_ = y;
    }
    // Whether the pointer is over the menu's drawn areas goes to hand_over_pointer together with
    // inside_, and its result is returned.
    return hand_over_pointer(*environment_, is_over(x, y), inside_);
}

void rts_build_menu_c::play(rts_speech_c* cue)
{
    // A cue missing from the config plays nothing.
    if (cue != nullptr)
        environment_->play_speech(cue);
}

bool rts_build_menu_c::left_button_click()
{
    if (!inside_)
        return true;
    rts_species_c* side = level_->get_active_species();
    rts_object_c* producer = get_producer(current_tab_);
    for (const auto& item : items_) {
        // Icons are distinct clones, so only the hovered item's entry acts.
        if (item->icon == nullptr || item->icon != hovered_ || !item->has_entry())
            continue; // an "Empty" slot does nothing
        if (is_research_tab()) {
            if (side == nullptr || item->invention == nullptr)
                continue;
            side->start_research(item->invention, true);
            // A cue plays only when this click made the first job, not on repeated clicks.
            if (side->count_research_of(item->invention) == 1)
                play(research_speech_.get());
        } else if (producer != nullptr && item->option != nullptr) {
            producer->build_object(item->option, nullptr, 0, true);
            if (producer->count_queued(item->option) == 1)
                play(build_speech_.get());
        }
    }
    // A click on an available tab makes it current. The next update rebuilds the items for it.
    const int tab = hovered_tab();
    if (tab >= 0 && tab_available(static_cast<uint32_t>(tab)))
        current_tab_ = static_cast<uint32_t>(tab);
    return false;
}

bool rts_build_menu_c::right_button_click()
{
    if (!inside_)
        return true;
    rts_species_c* side = level_->get_active_species();
    rts_object_c* producer = get_producer(current_tab_);
    for (const auto& item : items_) {
        if (item->icon == nullptr || item->icon != hovered_ || !item->has_entry())
            continue;
        // Read before cancelling, since the cancel changes both count and progress. The cue plays
        // only when the one running job is cancelled.
        const bool last_running = count_of(*item) == 1 && progress_of(*item) > 0.0f;
        if (item->invention != nullptr && side != nullptr)
            side->terminate_research(item->invention, true);
        else if (item->option != nullptr && producer != nullptr)
            producer->cancel_build(item->option, true);
        else
            continue;
        if (last_running)
            play(cancel_speech_.get());
    }
    return false;
}

uint32_t rts_build_menu_c::count_faces()
{
    // The grid and tab scenes' primitive counts are added. A missing scene counts 0.
    return static_cast<uint32_t>((grid_ ? grid_->get_primitive_count(0) : 0) +
                                 (tab_scene_ ? tab_scene_->get_primitive_count(0) : 0));
}

uint32_t rts_build_menu_c::count_visible_faces()
{
    // Adds the visible counts in the same way.
    return static_cast<uint32_t>((grid_ ? grid_->get_visible_primitive_count(0) : 0) +
                                 (tab_scene_ ? tab_scene_->get_visible_primitive_count(0) : 0));
}
