// The filter fields of a Trace window: "Node IDs:", "Identifiers:", "Text contains:", the checkable
// list of services, the "Rx", "Tx" and "Notices" boxes, and "Apply". It only shows the fields and
// hands them over as text; reading them is TraceFilterText's.
//
// Thread rule: window thread only.
#pragma once

#include <QWidget>
#include <functional>

#include "trace/TraceFilterText.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvane {

class TraceFilterPanel : public QWidget {
public:
    // apply: "Apply" (or Return in a field) was pressed.
    TraceFilterPanel(QWidget* parent, std::function<void()> apply);

    // The fields as they stand (textFormat left 0: the window's display format goes there).
    TraceFilterFields Fields() const;
    // What the last filter run does ("Filtering: 40%", "12 matches"); empty to clear.
    void SetProgress(const QString& text);

private:
    QWidget* BuildFields();
    QWidget* BuildServices();
    QWidget* BuildDirections();

    std::function<void()> apply_;
    QLineEdit* nodes_ = nullptr;
    QLineEdit* identifiers_ = nullptr;
    QLineEdit* text_ = nullptr;
    QListWidget* services_ = nullptr;
    QCheckBox* rx_ = nullptr;
    QCheckBox* tx_ = nullptr;
    QCheckBox* notices_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QLabel* progress_ = nullptr;
};

}  // namespace orvane
