/*
 * Supplies one process-wide registry without entries: it counts zero, refuses every index and MIME
 * type, and clears the out pointer so that no stale interpreter is left in it.
 */
#include "loading/InterpreterRegistry.h"

namespace {

class CICEStaticRegistry : public IInterpreterRegistry {
public:
    int32_t GetCount() override { return 0; }
    bool GetEntry(int32_t, int32_t, char16_t*, int32_t, char16_t*, int32_t*) override { return false; }
    bool CreateInterpreter(const char16_t*, IInterpreter** interpreter) override
    {
        if (interpreter)
            *interpreter = nullptr;
        return false;
    }
    void DestroyInterpreter(const char16_t*, IInterpreter*) override {}
};

}  // namespace

IInterpreterRegistry& GetInterpreterRegistry()
{
    static CICEStaticRegistry registry;
    return registry;
}
