// The built-in presentation's behaviour runs under the real script classes:
// frame after frame the emblem is drawn a little higher or lower, within its
// bobbing height, and the host hears no script error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "BuiltInScene.h"
#include "dom/components/ComponentClasses.h"
#include "loading/LoadFixtures.h"
#include "presentations/TraceDriver.h"
#include "script/engine/ScriptClassTable.h"

namespace {

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return found;
}

// The program's script classes for the scope; the table as it was after.
class CProgramScriptClasses {
public:
    CProgramScriptClasses()
    {
        for (const CScriptClassRow& row : GetScriptClassRows())
            m_Saved.push_back(GetScriptClassRegistration(row.classId));
        InstallComponentScriptClasses();
    }
    ~CProgramScriptClasses()
    {
        size_t i = 0;
        for (const CScriptClassRow& row : GetScriptClassRows())
            InstallScriptClassRegistration(row.classId, m_Saved[i++]);
    }

private:
    std::vector<CScriptClassRegistration> m_Saved;
};

}  // namespace

TEST(BuiltInBehavior, TheEmblemBobsWithinItsHeight)
{
    CProgramScriptClasses classes;
    tracetest::CTraceOptions options;
    options.frames = 8;
    options.traceDrawnItems = true;
    const tracetest::CTraceResult result = tracetest::RunTrace(loadtest::WriteFile(*BuildBuiltInScene("3.0")), options);
    ASSERT_TRUE(result.completed) << result.text;
    EXPECT_TRUE(LinesStartingWith(result.text, "ReportScriptError(").empty()) << result.text;
    std::set<float> heights;
    for (const std::string& line : LinesStartingWith(result.text, "Drawn(")) {
        int frame = 0;
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "Drawn(%d, \"model\", %f, %f, %f)", &frame, &x, &y, &z), 4) << line;
        EXPECT_LE(std::fabs(y), kBuiltInBobHeight + 0.01f) << line;
        heights.insert(y);
    }
    EXPECT_GT(heights.size(), 3u) << result.text;
}
