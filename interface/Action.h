#pragma once
// rts_action_c (HUD element "ACTION"): turns the player's left clicks and command hot keys into orders
// for the selected units of one environment, through the environment's order operations with the
// issued-locally flag set, and keeps the order lines that show where an order sends the units.
//
// Left click, with H the pointed object and n the number selected:
//   no H                      move the selection to the focus point (Alt: set rally points); taken
//   H, n = 0 or only H        Alt: harvester home, transporter unload, full charge blast; else passed on
//   H, otherwise              resource: harvest; portal: teleport; order target: attack
//                             (Alt: own depot/transporter/non-escort: dock or escort; order target: attack)
// Hot-key rows: 24 gather, 22 stop, 30 harvesters home, 23 spread out, 32 destroy (TWEAK, nothing
// selected). Without a network session two chords of held letter keys win the level (W, I, N) or double
// the active side's fund (G, L, D).
//
// Main thread only.

#include <cfloat>
#include <memory>
#include <vector>

#include "base/math/Vector3.h"
#include "world/hooks/ObjectArray.h"
#include "world/window/Window.h"

class CNetCommandFront;
class geom_object_c;
class rts_environment_c;
class rts_layout_c;
class rts_object_c;
class rts_speech_c;

class rts_action_c : public rts_window_c {
public:
    static constexpr int kStopRow = 22;
    static constexpr int kSpreadRow = 23;
    static constexpr int kGatherRow = 24;
    static constexpr int kHarvestersHomeRow = 30;
    static constexpr int kDestroyRow = 32;

    enum line_kind_e { LINE_MOVE, LINE_ATTACK, LINE_HARVEST, LINE_DOCK, LINE_KINDS };

    // Where an order sends its units: one start per unit, the destination and when it was given.
    struct line_record_t {
        std::vector<geom_object_c*> lines; // in the environment's scene; the first is the loaded shape
        std::vector<CVector3> starts;
        CVector3 destination{};
        float start_time = FLT_MAX;
    };

    // The line shapes are loaded into the environment's scene (none without a scene or a file name:
    // null or empty); the speech is taken (may be null).
    rts_action_c(const char* name, rts_layout_c* level, rts_environment_c* environment, CNetCommandFront* net_front,
                 const char* move_line, const char* attack_line, const char* harvest_line, const char* dock_line,
                 float tracing_time, rts_speech_c* rally_speech, bool tweak);
    ~rts_action_c() override;

    void activate() override;
    void deactivate() override;
    bool update(float time, float dt) override;
    bool left_button_click() override;
    bool key_down(uint32_t code) override;
    bool key_up(uint32_t code) override;
    bool key_hit(uint32_t code) override;

    const line_record_t& line(line_kind_e kind) const { return records_[kind]; }
    // Whether the record's lines are up at the last update's time.
    bool is_tracing(line_kind_e kind) const;

protected:
    // The object under the pointer (the environment's pointed object).
    virtual rts_object_c* pointed() const;

private:
    void reset(line_kind_e kind, const CVector3& destination);
    void speak(const rts_object_array_t& group);
    void attack(rts_object_c* target);
    void harvest(rts_object_c* target);
    void teleport(rts_object_c* portal);
    void dock_or_escort(rts_object_c* target);
    bool single_unit_command(rts_object_c* h);
    void animate(line_record_t& record);
    void clear_keys();

    rts_layout_c* level_;
    rts_environment_c* environment_;
    CNetCommandFront* net_front_;
    line_record_t records_[LINE_KINDS];
    float tracing_time_;
    std::unique_ptr<rts_speech_c> rally_speech_;
    bool tweak_;
    float now_ = 0.0f;
    // Shift, Alt and the chord letters.
    bool shift_ = false, alt_ = false;
    bool letters_[6] = {};
    rts_object_array_t scratch_, targets_;
};
