// A race planted between two functions of ours, one run by a timer on Qt's
// event loop and one on a thread of its own, with nothing ordering their
// writes. The race detector must report it under the suppressions the tests
// and the desktop runs use: a suppression that hid every race with a Qt
// frame on either side would hide it.
#include <QCoreApplication>
#include <QTimer>
#include <thread>

namespace {

int g_Shared = 0;

__attribute__((noinline)) void PlantedWriteFromTheTimer()
{
    g_Shared = 1;
}

__attribute__((noinline)) void PlantedWriteFromTheThread()
{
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
