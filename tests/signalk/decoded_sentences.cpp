// For the Signal K parser test: reads a recorded marked stream (or N seconds
// of the simulated bus, "--simulate N") and writes, in
// bus order, one JSON line per datagram with the dictionary's numbers
// ({"fields": {...}}, damaged ones marked) followed by a line per sentence
// made from it ({"sentence": "..."}), NMEA 0183 first, then $STALK.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "seatalk/dictionary/datagram_dictionary.h"
#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/output/nmea0183_sentences.h"
#include "seatalk/output/stalk_sentences.h"
#include "seatalk/simulate/bus_generator.h"

namespace {

// Cuts at the first CR, which drops the line end. Without a CR, find gives npos and the sentence
// stays whole.
std::string Trimmed(const std::string& sentence) {
    return sentence.substr(0, sentence.find('\r'));
}

// Receives what the pipeline makes of the stream and prints from whole datagrams only; the other
// callbacks are empty because their text has no place in the JSON output.
class JsonSink : public skerrow::PieceSink {
public:
    void OnTrace(std::string_view) override {}
    void OnLineBreak() override {}
    void OnDatagramLine(const skerrow::DatagramLine&) override {}
    void OnDatagram(std::span<const std::uint8_t> bytes) override {
        const auto decode = skerrow::DescribeDatagram(bytes);
        std::string line = "{\"command\":" + std::to_string(decode.command) +
                           ",\"damaged\":" + (decode.damaged ? "true" : "false") + ",\"fields\":{";
        bool first = true;
        for (const auto& field : decode.fields) {
            // The value is a variant, so at most one of these pointers is set, and the chain below
            // picks the matching JSON form.
            const auto* number = std::get_if<double>(&field.value);
            const auto* text = std::get_if<std::string>(&field.value);
            const auto* flag = std::get_if<bool>(&field.value);
            std::string value;
            if (flag != nullptr) {
                value = *flag ? "true" : "false";
            } else if (number != nullptr && std::isfinite(*number)) {
                // Ten significant digits hide binary rounding: 0.30000000000000004 prints as 0.3.
                // The longest such number is well within 40 characters.
                char buffer[40];
                std::snprintf(buffer, sizeof buffer, "%.10g", *number);
                value = buffer;
            } else if (text != nullptr && text->find_first_of("\"\\") == std::string::npos) {
                value = "\"" + *text + "\"";
            } else {
                // NaN and infinity have no JSON form, and text holding a quote or backslash is not
                // escaped here, so such a field is left out. `first` stays as it was, which keeps
                // the commas right.
                continue;
            }
            // A comma goes before each field but the first: 1 under a and true under b give
            // "a":1,"b":true.
            line += (first ? "\"" : ",\"") + field.key + "\":" + value;
            first = false;
        }
        std::cout << line << "}}\n";
        for (const auto& s : nmea_.Translate(bytes)) {
            std::cout << "{\"sentence\":\"" << Trimmed(s) << "\"}\n";
        }
        std::cout << "{\"sentence\":\"" << Trimmed(skerrow::StalkSentence(bytes)) << "\"}\n";
    }

private:
    // Kept for the life of the sink, so one translator is given the datagrams in bus order.
    skerrow::Nmea0183Translator nmea_;
};

}  // namespace

// Gathers the whole stream in memory before decoding any of it. Returns 0 when done, 1 when the
// capture cannot be opened and 2 on wrong arguments.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::uint8_t> stream;
    if (args.size() == 2 && args[0] == "--simulate") {
        skerrow::BusGenerator generator(1);
        for (unsigned long second = std::stoul(args[1]); second > 0; --second) {
            const auto marked = generator.NextSecondMarked();
            stream.insert(stream.end(), marked.begin(), marked.end());
        }
    } else if (args.size() == 1) {
        std::ifstream in(args[0], std::ios::binary);
        if (!in) {
            std::cerr << "decoded_sentences: cannot read " << args[0] << "\n";
            return 1;
        }
        // The stream buffer iterators take the bytes raw, where istream_iterator would skip those
        // that look like white space.
        stream.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        std::cerr << "usage: decoded_sentences CAPTURE.bin | --simulate SECONDS\n";
        return 2;
    }
    // The pipeline writes through the sink, so the sink is declared first and destroyed last.
    JsonSink sink;
    skerrow::ReceivePipeline pipeline(sink, skerrow::TextLocale{}, skerrow::EventGrouping::Byte);
    pipeline.Feed(stream);
    pipeline.Finish();
    return 0;
}
