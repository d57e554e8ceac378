#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/main_window/gpio_line_dialog.h"
#include "app/main_window/main_window.h"
#include "seatalk/decode/text_locale.h"
#include "serial/message_boxes.h"
#include "sources/source_kinds.h"

namespace skerrow {

// What the window asks before it opens an entry that needs an answer first.
// Empty functions ask with the window's own dialogs.
struct SourceQuestions {
    // "GPIO…": the line and inversion; nullopt when the user cancels. The
    // dialog starts from the last answer and remembers the new one.
    std::function<std::optional<GpioChoice>()> gpio;
    // "Edge file…": the file to play; empty when the user cancels.
    std::function<std::string()> edgeFile;
    // "Converter…": stalk:DEVICE, tcp:HOST:PORT or udp:[ADDRESS:]PORT, offered
    // the last answer; nullopt when the user cancels.
    std::function<std::optional<std::string>(const std::string& last)> converter;
};

// The window as the program runs it: the Linux serial control on the port list
// COM1 to COM3, the serial devices present (rescanned as they come and go),
// the entries of the source kinds that offer one (`kinds`, the table
// skerrow-log's SOURCE resolves through too: "GPIO…" where the machine has a
// GPIO chip, "Edge file…", "Converter…"), "Recording…" and the simulated bus "SIM" last.
// `boxes` must outlive the window. Not yet loaded or shown.
std::unique_ptr<MainWindow> MakeMonitorWindow(MessageBoxes& boxes, TextLocale locale,
                                              const SourceKinds& kinds = SourceKinds::Standard(),
                                              SourceQuestions questions = {});

}  // namespace skerrow
