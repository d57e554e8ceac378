#pragma once

#include <memory>

#include "app/main_window/main_window.h"
#include "seatalk/decode/text_locale.h"
#include "serial/message_boxes.h"
#include "sources/source_kinds.h"

namespace skerrow {

// The window as the program runs it: the Linux serial control on the port list
// COM1 to COM3, the serial devices present (rescanned as they come and go),
// the entries of the source kinds that offer one (`kinds`, the table
// skerrow-log's SOURCE resolves through too), "Recording…" and the simulated
// bus "SIM" last. `boxes` must outlive the window. Not yet loaded or shown.
std::unique_ptr<MainWindow> MakeMonitorWindow(MessageBoxes& boxes, TextLocale locale,
                                              const SourceKinds& kinds = SourceKinds::Standard());

}  // namespace skerrow
