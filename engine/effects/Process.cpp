/*
 * Default process behaviour: cloning is a fatal report answering null, and describe prints only
 * the name.
 */
#include "engine/effects/Process.h"

#include "base/errors/ErrorLog.h"

process_c* process_c::clone() const
{
    ErrorLog::Fatal("Q5K", get_name(), "Could not clone process!");
    return nullptr;
}

void process_c::describe(std::ostream& os) const { os << "PROCESS \"" << get_name() << "\"\n"; }
