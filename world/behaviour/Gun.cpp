#include "world/behaviour/Gun.h"

#include "base/math/Random.h"
#include "base/strings/StrUtil.h"
#include "world/objects/Object.h"

rts_gun_c::rts_gun_c(const char* name, const char* type, float start_time, const CVector3& mount_position,
                     const CVector3& mount_direction, float field_of_fire, float range, float series_period,
                     float series_duration, float fire_period, float fire_duration, rts_object_c* shot_prototype,
                     rts_object_c* owner, float thrust)
    : type_(type), name_(name), mount_position_(mount_position), mount_direction_(mount_direction),
      field_of_fire_(field_of_fire), range_(range), series_period_(series_period), series_duration_(series_duration),
      fire_period_(fire_period), fire_duration_(fire_duration), phase_(RandomRange(0.0f, series_duration)),
      series_start_(start_time), fire_start_(start_time), shot_prototype_(shot_prototype), owner_(owner),
      thrust_(thrust)
{}

rts_gun_c::rts_gun_c(const rts_gun_c& other)
    : type_(other.type_), name_(other.name_), mount_position_(other.mount_position_),
      mount_direction_(other.mount_direction_), world_position_(other.world_position_),
      world_direction_(other.world_direction_), field_of_fire_(other.field_of_fire_), range_(other.range_),
      series_period_(other.series_period_), series_duration_(other.series_duration_), fire_period_(other.fire_period_),
      fire_duration_(other.fire_duration_), phase_(RandomRange(0.0f, other.series_duration_)),
      series_start_(other.series_start_), fire_start_(other.series_start_),
      shot_prototype_(other.shot_prototype_ ? other.shot_prototype_->clone() : nullptr), owner_(other.owner_),
      beam_environment_(other.beam_environment_), thrust_(other.thrust_)
{}

rts_gun_c::~rts_gun_c()
{
    if (shot_prototype_ != nullptr)
        shot_prototype_->release();
}

bool rts_gun_c::is_bullet_gun() const { return StrCmpNoCase(type_.c_str(), "Bullet_Gun") == 0; }

bool rts_gun_c::is_laser_gun() const { return StrCmpNoCase(type_.c_str(), "Laser_Gun") == 0; }
