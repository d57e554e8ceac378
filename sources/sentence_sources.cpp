/*
 * Text from a serial line, a TCP client or a UDP listener runs through one shared path: a source's
 * Read() hands its bytes to Take(), which stamps the time and feeds the decoder, and each chunk
 * that comes out goes through DeliverChunk() to the receiver. EndLines() flushes an unfinished
 * line where the transport breaks the text. A successful Open() calls Start(), so the origin and
 * the header's time are set before the first read. Without an open transport, NextWait() gives an
 * empty wait and Read() answers Ended.
 */
#include "sources/sentence_sources.h"

#include <algorithm>

namespace skerrow {
namespace {

BusTime SteadyNow() {
    return std::chrono::duration_cast<BusTime>(std::chrono::steady_clock::now().time_since_epoch());
}

// What follows the kind's prefix ("tcp:" and the like) in a source's name.
std::string AfterPrefix(const std::string& name) {
    // Cuts at the first colon only, so "tcp:box:2000" gives "box:2000" with the port still
    // attached. A name without a colon gives an empty string.
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(colon + 1);
}

}  // namespace

void SentenceSource::Start() {
    // Two clocks are kept: chunk times are measured on the steady clock, which a change of the
    // system time cannot move, while the header needs a calendar time.
    origin_ = SteadyNow();
    startMicros_ = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
}

SourceTraits SentenceSource::Traits() const {
    SourceTraits traits;
    traits.grouping = EventGrouping::PerRead;  // a sentence a chunk
    traits.live = true;
    traits.endsStream = false;
    traits.steadyClock = true;
    traits.header = {startMicros_, name_, "sentences"};
    traits.origin = origin_;
    return traits;
}

std::string SentenceSource::Health() const {
    std::string text;
    if (const std::string state = State(); !state.empty()) text = name_ + ": " + state + "\n";
    text += SentenceHealthLine(decoder_.Counts());
    text += "\n";
    text += kSentenceSourceNote;
    return text;
}

void SentenceSource::Take(std::span<const std::uint8_t> text, const Deliver& deliver) {
    // Taken once, before decoding, so that all datagrams completed by one read carry the same
    // time. They are members because EndLines() delivers later and takes no time of its own.
    at_ = SteadyNow();
    wall_ = std::chrono::system_clock::now();
    decoder_.Feed(text, [&](std::span<const std::uint8_t> chunk) { DeliverChunk(chunk, deliver); });
}

void SentenceSource::EndLines(const Deliver& deliver) {
    // A line flushed here gets the time of the last Take(), when its text arrived, not the time at
    // which the loss was noticed.
    decoder_.Finish([&](std::span<const std::uint8_t> chunk) { DeliverChunk(chunk, deliver); });
}

void SentenceSource::DeliverChunk(std::span<const std::uint8_t> chunk, const Deliver& deliver) {
    // One Feed() may yield several chunks and the callback has no answer to stop it with, so the
    // flag drops the rest. The decoder still goes through the whole text.
    if (stopped_) return;
    if (!deliver({chunk, at_, wall_, {}})) stopped_ = true;
}

StalkSerialSource::StalkSerialSource(const SourceRequest& request)
    : SentenceSource(request.name), path_(AfterPrefix(request.name)), baud_(request.baud) {}

bool StalkSerialSource::Open() {
    if (const auto problem = line_.Open(path_, baud_)) {
        Fail("cannot open " + path_ + ": " + *problem);
        return false;
    }
    Start();
    return true;
}

SourceWait StalkSerialSource::NextWait() const {
    if (!line_.IsOpen()) return {};
    return {line_.Fd(), std::nullopt};
}

BusSource::Status StalkSerialSource::Read(const Deliver& deliver) {
    if (!line_.IsOpen()) return Status::Ended;
    const ReadOutcome outcome = line_.Read();
    // One outcome can hold both bytes and a loss. The bytes go first, then the unfinished line;
    // closing the line makes a further Read() answer Ended instead of failing again.
    if (!outcome.bytes.empty()) Take(outcome.bytes, deliver);
    if (outcome.lostReason) {
        EndLines(deliver);
        line_.Close();
        return Fail("lost " + path_ + ": " + *outcome.lostReason);
    }
    return Status::Reading;
}

TcpSentenceSource::TcpSentenceSource(const SourceRequest& request, BackOff backOff)
    : SentenceSource(request.name), target_(AfterPrefix(request.name)), backOff_(backOff) {}

bool TcpSentenceSource::Open() {
    std::string error;
    if (!TcpLineClient::CheckTarget(target_, error)) {
        Fail("tcp:" + error, true);
        return false;
    }
    // The callback keeps a pointer to this source, so the client must not outlive it: the source
    // owns the client and Close() destroys it.
    client_ = std::make_unique<TcpLineClient>(
        target_, [this](const std::string& message) { Announce("tcp:" + message); }, backOff_);
    Start();
    return true;
}

SourceWait TcpSentenceSource::NextWait() const {
    if (!client_) return {};
    const TcpLineClient::Wait wait = client_->NextWait();
    // While connecting, the socket turns writable rather than readable, which
    // the read loops do not watch: look again every 50 ms until the deadline.
    if (wait.writable) {
        const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        // Without a descriptor the loop only sleeps. The earlier time wins: a deadline 20 ms away
        // is kept, one 3 s away is cut to 50 ms.
        return {-1, wait.until ? std::min(*wait.until, soon) : soon};
    }
    return {wait.fd, wait.until};
}

BusSource::Status TcpSentenceSource::Read(const Deliver& deliver) {
    if (!client_) return Status::Ended;
    const bool lost =
        client_->Service([&](std::span<const std::uint8_t> bytes) { Take(bytes, deliver); });
    // A line cut by the loss is not continued by the next connection.
    if (lost) EndLines(deliver);
    // A loss is not an end or a failure here: the client stays, and later calls to Service() carry
    // on the reconnecting.
    return Status::Reading;
}

std::string TcpSentenceSource::State() const {
    return client_ ? client_->StateText() : std::string();
}

UdpSentenceSource::UdpSentenceSource(const SourceRequest& request)
    : SentenceSource(request.name), spec_(AfterPrefix(request.name)) {}

bool UdpSentenceSource::Open() {
    std::string error;
    listener_ = UdpLineListener::Open(spec_, error);
    if (!listener_) {
        Fail(error);
        return false;
    }
    Start();
    return true;
}

SourceWait UdpSentenceSource::NextWait() const {
    if (!listener_) return {};
    return {listener_->Fd(), std::nullopt};
}

BusSource::Status UdpSentenceSource::Read(const Deliver& deliver) {
    if (!listener_) return Status::Ended;
    std::string error;
    // Each datagram holds whole lines: its last needs no line end.
    const bool ok = listener_->ReadAll(
        [&](std::span<const std::uint8_t> datagram) {
            // Ending the text after each datagram keeps an unfinished last line from being joined
            // to the start of the next datagram.
            Take(datagram, deliver);
            EndLines(deliver);
        },
        error);
    if (!ok) return Fail("udp:" + spec_ + ": " + error);
    return Status::Reading;
}

}  // namespace skerrow
