#pragma once

#include <QMimeData>
#include <QPointer>
#include <cstdint>

namespace skerrow {

class LogView;

// The primary selection of an X11 session: a program pasting with the middle
// button asks for the text, which is read from the log only then. A range that
// a "Clear log" removed offers nothing.
class LogSelectionMimeData : public QMimeData {
public:
    LogSelectionMimeData(const LogView* view, std::uint64_t begin, std::uint64_t end);

    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& mimeType) const override {
        return mimeType == QLatin1String("text/plain");
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QPointer<const LogView> view_;
    std::uint64_t begin_;
    std::uint64_t end_;
    std::uint64_t clearCount_;
};

}  // namespace skerrow
