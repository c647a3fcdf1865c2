#pragma once
#include <cstdint>

// The host's timers and its clock: what the receive poll, the dialer, the paste and the
// transfer steps are driven by.
class TimerHost {
public:
    virtual ~TimerHost() = default;

    // Timers by id. Setting a timer that is set restarts its interval; a timer that comes due
    // while the program is busy fires once; killing a timer that is not set does nothing.
    virtual void SetTimer(unsigned id, unsigned intervalMs) = 0;
    virtual void KillTimer(unsigned id) = 0;
    // Wakes timer id early, once: the host fires it as soon as handle (a port's
    // CommDriver::GetCommHandle) has received bytes waiting, instead of waiting for its interval.
    // A firing (early or on time) and KillTimer use the wake up; give it again for the next.
    // A negative handle, or one that has hung up, wakes nothing: the timer fires on time. A host
    // without the means ignores this.
    virtual void WakeTimerOnInput(unsigned id, int handle) {
        (void)id;
        (void)handle;
    }
    // Milliseconds since some moment of the host's, for measuring spans; wraps around.
    virtual std::uint32_t GetTickCount() = 0;
};
