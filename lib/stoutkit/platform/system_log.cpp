/*
 * Provides a syslog-backed system log and a process-wide slot through which a replacement log can
 * be installed. get_system_log returns the installed replacement when there is one, and otherwise
 * one lazily built posix_system_log. set_system_log returns whichever log was current, so a fake
 * can put it back when it is destroyed.
 */
#include "lib/stoutkit/platform/system_log.hpp"

#include <syslog.h>

namespace stoutkit { namespace platform {

namespace {

class posix_system_log : public system_log {
public:
    bool open(const std::string& source, unsigned long&) override
    {
        // openlog keeps the pointer, not a copy: the name must outlive the open log.
        source_ = source;
        ::openlog(source_.c_str(), LOG_PID, LOG_USER);
        return true;
    }

    bool write(priority level, const std::string& message, unsigned long&) override
    {
        ::syslog(to_syslog(level), "%s", message.c_str());
        return true;
    }

    void close() override { ::closelog(); }

private:
    static int to_syslog(priority level)
    {
        switch (level) {
            case priority::debug: return LOG_DEBUG;
            case priority::info: return LOG_INFO;
            case priority::warning: return LOG_WARNING;
            case priority::error: return LOG_ERR;
            case priority::critical: return LOG_CRIT;
        }
        // Reached only for a value outside the enumerators; such a level is logged as info.
        return LOG_INFO;
    }

    std::string source_;
};

system_log*& installed()
{
    static system_log* replacement = nullptr;
    return replacement;
}

posix_system_log& real_log()
{
    static posix_system_log instance;
    return instance;
}

}  // namespace

system_log& get_system_log()
{
    system_log* replacement = installed();
    return replacement ? *replacement : real_log();
}

system_log* set_system_log(system_log* replacement)
{
    // Read through get_system_log, so when nothing was installed the previous log is the real one
    // rather than nullptr.
    system_log* previous = &get_system_log();
    installed() = replacement;
    return previous;
}

}}  // namespace stoutkit::platform
