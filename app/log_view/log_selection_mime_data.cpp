/*
 * Serves the selected range of the log as plain text with LF line ends, reading it from the view
 * at the moment of the request.
 */
#include "app/log_view/log_selection_mime_data.h"

#include <string>

#include "app/log_view/log_saver.h"
#include "app/log_view/log_view.h"

namespace skerrow {

LogSelectionMimeData::LogSelectionMimeData(const LogView* view, std::uint64_t begin,
                                           std::uint64_t end)
    : view_(view), begin_(begin), end_(end), clearCount_(view->clearCount()) {}

QVariant LogSelectionMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != QLatin1String("text/plain")) return {};
    std::string text;
    // The view may be gone, or its text replaced since the selection was made, which changes the
    // count; either way the answer is empty text.
    if (view_ && view_->clearCount() == clearCount_) {
        LfLineEnds lineEnds;
        lineEnds.appendTo(view_->buffer().substr(begin_, end_), text);
    }
    if (type.id() == QMetaType::QByteArray) {
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace skerrow
