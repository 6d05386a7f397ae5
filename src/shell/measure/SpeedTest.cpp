/*
 * Gathers frame rates and the load time of one presentation and hands each result to the sink as a
 * query string. Both measurements share m_Timer, and m_Lock guards the timer, the sums and the
 * reported flags. The lock is released before the sink is called, so the sink's work doesn't run
 * under it.
 */
#include "shell/measure/SpeedTest.h"

#include <string>

CSpeedTest::CSpeedTest(ISpeedTestSink& sink, int32_t durationMilliseconds, ITimeSource& source)
    : m_Sink(sink), m_Duration(durationMilliseconds), m_Timer(source)
{
}

CString TestNameOf(const CString& presentationName)
{
    const std::u16string name = presentationName.ToU16String();
    // The folder goes first, so that a dot in it can't cut the name: "a.b/intro.v2.swf" gives
    // "intro.v2".
    const size_t slash = name.find_last_of(u"/\\");
    const std::u16string file = slash == std::u16string::npos ? name : name.substr(slash + 1);
    const size_t dot = file.rfind(u'.');
    return CString(dot == std::u16string::npos ? file : file.substr(0, dot));
}

CString CSpeedTest::GetTestName()
{
    return TestNameOf(m_Sink.GetPresentationName());
}

void CSpeedTest::StartTimer()
{
    std::lock_guard hold(m_Lock);
    m_Timer.Start();
}

void CSpeedTest::AddSample(int32_t sample)
{
    double average = 0;
    {
        std::lock_guard hold(m_Lock);
        if (m_Count == 0)
            m_Timer.Start();
        m_Sum += sample;
        ++m_Count;
        // The sample that reaches the duration still counts: 60, 30 and 30 average to 40.
        if (m_RateReported || m_Timer.GetElapsedMilliseconds() < m_Duration)
            return;
        m_RateReported = true;
        average = static_cast<double>(m_Sum) / m_Count;
    }
    const CString name = GetTestName();
    const CString version = m_Sink.GetBuildVersion();
    m_Sink.ReportSpeedTest(CString::Formatted(u"?filename=%s&fps=%f&duration=%ld&buildversion=%s", name.GetText(),
                                              average, m_Duration / 1000, version.GetText()));
}

void CSpeedTest::ReportLoadDuration()
{
    int32_t elapsed = 0;
    {
        std::lock_guard hold(m_Lock);
        if (m_LoadReported)
            return;
        m_LoadReported = true;
        // Read before the names are fetched, so that work doesn't add to the figure.
        elapsed = static_cast<int32_t>(m_Timer.GetElapsedMilliseconds());
    }
    const CString name = GetTestName();
    const CString version = m_Sink.GetBuildVersion();
    m_Sink.ReportLoadDuration(
        CString::Formatted(u"?filename=%s&duration=%ld&buildversion=%s", name.GetText(), elapsed, version.GetText()));
}
