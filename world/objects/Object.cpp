#include "world/objects/Object.h"

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"

rts_object_c::rts_object_c(const char* object_name) : name(object_name) {}

rts_object_c::~rts_object_c() = default;

rts_object_c* rts_object_list_c::find_object(const char* name) const
{
    for (rts_object_c* o = head_; o != nullptr; o = o->next_)
        if (StrCmpNoCase(o->name.c_str(), name) == 0)
            return o;
    ErrorLog::Fatal("RTS", name, "Could not find object!");
    return nullptr;
}

rts_object_c* rts_object_list_c::find_object_of_type(const rts_object_c* object) const
{
    for (rts_object_c* o = head_; o != nullptr; o = o->next_)
        if (o->prototype == object->prototype)
            return o;
    return nullptr;
}

rts_object_c* rts_object_list_c::find_object_by_id(uint32_t id) const
{
    for (rts_object_c* o = head_; o != nullptr; o = o->next_)
        if (o->id == id)
            return o;
    ErrorLog::Fatal("RTS", "Could not find object!");
    return nullptr;
}

void rts_object_list_c::link_head(rts_object_c* object)
{
    if (object == nullptr || object->list_ != nullptr)
        return;
    object->previous_ = nullptr;
    object->next_ = head_;
    if (head_ != nullptr)
        head_->previous_ = object;
    else
        tail_ = object;
    head_ = object;
    object->list_ = this;
    ++count_;
}

void rts_object_list_c::link_tail(rts_object_c* object)
{
    if (object == nullptr || object->list_ != nullptr)
        return;
    object->next_ = nullptr;
    object->previous_ = tail_;
    if (tail_ != nullptr)
        tail_->next_ = object;
    else
        head_ = object;
    tail_ = object;
    object->list_ = this;
    ++count_;
}

void rts_object_list_c::unlink(rts_object_c* object)
{
    if (object == nullptr || object->list_ != this)
        return;
    if (object->previous_ != nullptr)
        object->previous_->next_ = object->next_;
    else
        head_ = object->next_;
    if (object->next_ != nullptr)
        object->next_->previous_ = object->previous_;
    else
        tail_ = object->previous_;
    object->previous_ = object->next_ = nullptr;
    object->list_ = nullptr;
    --count_;
}
