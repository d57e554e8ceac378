#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "seatalk/simulate/bus_generator.h"
#include "serial/built_in_line.h"
#include "serial/pseudo_terminal.h"

namespace skerrow {

// The seed of the bus offered in the port list: the same boat on every run.
inline constexpr std::uint64_t kSimulatedBusSeed = 1;

// A simulated SeaTalk bus behind a pseudo-terminal, so that the serial control
// reads it exactly like an adapter on a real bus. A writer thread feeds the
// master side with the marked stream a configured port delivers, at bus pace
// and in a UART's grain: each character is written on its own when its stop
// bit would have ended at 4800 baud, 11 bits a character (2.29 ms apart), and
// only once the control has read the one before, so that every character is a
// read of its own, as skerrow-log --simulate feeds them. A character whose
// time passed while the control was busy goes as soon as it read the one
// before; each simulated second still starts on time.
// The boat sails on from where it was when the bus is started again.
class SimulatedBus : public BuiltInLine {
public:
    explicit SimulatedBus(std::uint64_t seed = kSimulatedBusSeed);
    ~SimulatedBus() override;
    SimulatedBus(const SimulatedBus&) = delete;
    SimulatedBus& operator=(const SimulatedBus&) = delete;

    // Opens a pseudo-terminal pair; returns the path of its slave side.
    std::string Start() override;
    // The slave now has the bus settings. A pseudo-terminal would escape every
    // FF written to it again (PARMRK), so that flag is cleared through the
    // master: the slave then reads the marked stream verbatim. The first call
    // after Start sets the bus talking.
    void DeviceConfigured() override;
    // Stops and joins the writer, then closes the pair.
    void Stop() override;
    // Lets the writer hand over the next character.
    void ReadTaken(std::size_t bytes) override;

    bool Talking() const { return writer_.joinable(); }

private:
    void Run();
    // False once Stop asks the writer to end.
    bool SleepUntil(std::chrono::steady_clock::time_point due);
    // Until the control has read everything written; false once Stop asks
    // the writer to end.
    bool WaitUntilRead();
    // Sleeps until `until` or a wake-up (a read or Stop).
    void Doze(std::chrono::steady_clock::time_point until);
    bool WriteAll(const std::vector<std::uint8_t>& bytes);
    bool StopRequested() const { return stopRequested_.load(); }

    BusGenerator generator_;
    PseudoTerminal pty_;
    // Wakes the writer out of its waits when Stop is called.
    int wake_ = -1;
    std::atomic<bool> stopRequested_{false};
    // Bytes written and not read yet, counted before each write.
    std::atomic<std::int64_t> unread_{0};
    std::thread writer_;
};

}  // namespace skerrow
