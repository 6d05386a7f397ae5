// A race planted between two functions of ours, one run by a timer on Qt's
// event loop and one on a thread of its own, with nothing ordering their
// writes. The race detector must report it under the suppressions the tests
// and the desktop runs use: a suppression that hid every race with a Qt
// frame on either side would hide it.
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>

namespace {

int g_Shared = 0;
// The thread writes only once the timer's write is done, so the detector
// always meets the two writes in that order; relaxed, so it orders nothing
// the detector could see as a hand-over.
std::atomic<bool> g_TimerWrote{false};

__attribute__((noinline)) void PlantedWriteFromTheTimer()
{
    g_Shared = 1;
    g_TimerWrote.store(true, std::memory_order_relaxed);
}

__attribute__((noinline)) void PlantedWriteFromTheThread()
{
    while (!g_TimerWrote.load(std::memory_order_relaxed))
        std::this_thread::yield();
    g_Shared = 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::thread other;
    QTimer::singleShot(0, &application, [&] {
        other = std::thread(PlantedWriteFromTheThread);
        PlantedWriteFromTheTimer();
        other.join();
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
