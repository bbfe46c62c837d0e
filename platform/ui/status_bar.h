#pragma once
// A status bar with fixed-width text panels, addressed by 0-based index.
#include <QWidget>
#include <vector>

class QLabel;

namespace platform {

class StatusBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    // Replaces the panels with count panels of the given width.
    void set_panels(int count, int width);
    int panel_count() const { return static_cast<int>(panels_.size()); }
    void set_panel_text(int index, const QString& text);
    QString panel_text(int index) const;
    int panel_width(int index) const;

private:
    std::vector<QLabel*> panels_;
};

}  // namespace platform
