#pragma once
// A timer with the run time's semantics: interval 0 means stopped; any positive interval below
// the platform's 10 ms floor runs at 10 ms. Thread: the thread that owns it (the UI thread).
#include <QObject>
#include <QTimer>

namespace platform {

class RuntimeTimer : public QObject {
    Q_OBJECT
public:
    static constexpr int floor_ms = 10;

    explicit RuntimeTimer(QObject* parent = nullptr);

    // 0 (or a negative value) stops the timer; otherwise it (re)starts at the interval.
    void set_interval(int ms);
    // The interval as set, 0 when stopped.
    int interval() const { return interval_; }
    // The interval the timer really runs at: max(interval, floor), 0 when stopped.
    int effective_interval() const;
    bool is_running() const { return interval_ > 0; }

signals:
    void tick();

private:
    QTimer timer_;
    int interval_ = 0;
};

}  // namespace platform
