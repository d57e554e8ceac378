#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "monitor/bus_source.h"
#include "monitor/source_request.h"
#include "network/tcp_line_client.h"
#include "network/udp_line_listener.h"
#include "seatalk/sentences/sentence_decoder.h"
#include "serial/sentence_serial_line.h"

namespace skerrow {

// A converter's sentences ($STALK, $PSMDST) as a bus source: what it reads is
// text, which the sentence decoder turns into one marked chunk a datagram,
// each delivered at the time its line arrived, so that the log, the overview,
// the outputs and recordings take it as a port's. The converter keeps the
// bus's timing and parity to itself: rates are those of arrival, and no
// parity mark is ever seen. Health() says so, with the connection's state
// (when there is one) and the counts of the lines read.
class SentenceSource : public BusSource {
public:
    SourceTraits Traits() const override;
    std::string Health() const override;
    const SentenceCounts& Counts() const { return decoder_.Counts(); }

protected:
    explicit SentenceSource(std::string name) : name_(std::move(name)) {}
    // The clock starts (at Open).
    void Start();
    // Decodes text read just now and delivers its datagrams to `deliver`.
    // Once the receiver asks to stop, nothing more is delivered.
    void Take(std::span<const std::uint8_t> text, const Deliver& deliver);
    // The text so far ends (a connection lost, a UDP datagram, the end of a
    // file): a last line without a line end is read as a line.
    void EndLines(const Deliver& deliver);
    // "connected" and the like; empty for a source without a connection.
    virtual std::string State() const { return {}; }

    const std::string& Name() const { return name_; }

private:
    void DeliverChunk(std::span<const std::uint8_t> chunk, const Deliver& deliver);

    std::string name_;
    SentenceDecoder decoder_;
    BusTime origin_{};
    std::int64_t startMicros_ = 0;
    bool stopped_ = false;
    BusTime at_{};
    std::chrono::system_clock::time_point wall_{};
};

// stalk:/dev/ttyUSB0: a serial port carrying sentences, 8N1 at the request's baud.
class StalkSerialSource final : public SentenceSource {
public:
    explicit StalkSerialSource(const SourceRequest& request);
    ~StalkSerialSource() override { Close(); }
    bool Open() override;
    SourceWait NextWait() const override;
    Status Read(const Deliver& deliver) override;
    void Close() override { line_.Close(); }

private:
    std::string path_;
    int baud_;
    SentenceSerialLine line_;
};

// tcp:HOST:PORT: a multiplexer's or gateway's TCP server, reconnected to
// with a back-off whenever it refuses or the connection is lost. Each change
// of the connection's state is announced once.
class TcpSentenceSource final : public SentenceSource {
public:
    explicit TcpSentenceSource(const SourceRequest& request, BackOff backOff = {});
    bool Open() override;
    SourceWait NextWait() const override;
    Status Read(const Deliver& deliver) override;
    void Close() override { client_.reset(); }

protected:
    std::string State() const override;

private:
    std::string target_;
    BackOff backOff_;
    std::unique_ptr<TcpLineClient> client_;
};

// udp:PORT, udp:ADDRESS:PORT: datagrams of whole lines.
class UdpSentenceSource final : public SentenceSource {
public:
    explicit UdpSentenceSource(const SourceRequest& request);
    bool Open() override;
    SourceWait NextWait() const override;
    Status Read(const Deliver& deliver) override;
    void Close() override { listener_.reset(); }

private:
    std::string spec_;
    std::unique_ptr<UdpLineListener> listener_;
};

}  // namespace skerrow
