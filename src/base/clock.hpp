// Local date and time as an interface, so that tests and archive IDs can fix "now".
#pragma once

namespace kesta::base {

struct DateTime
{
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Day serial since 1899-12-30 with the time of day as the fraction.
long double toSerial(const DateTime &dt);

class Clock
{
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0; // local time
};

class SystemClock : public Clock
{
public:
    DateTime now() const override;
};

class FixedClock : public Clock
{
public:
    explicit FixedClock(DateTime at) : m_at(at) { }
    DateTime now() const override { return m_at; }
    void set(DateTime at) { m_at = at; }

private:
    DateTime m_at;
};

} // namespace kesta::base
