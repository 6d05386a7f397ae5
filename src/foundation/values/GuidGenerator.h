// Where new GUIDs come from. CGUID::Create asks the installed generator;
// with none installed it makes random ones (version 4) from the kernel's
// random bytes. Tests install a deterministic one so that created ids and
// everything ordered by them repeat from run to run.
#pragma once

#include <atomic>
#include <cstdint>

class CGUID;

class IGuidGenerator {
public:
    virtual ~IGuidGenerator() = default;
    // Fills the GUID; returns 0 on success or the generator's failure status.
    virtual int32_t Generate(CGUID& out) = 0;
};

// The generator CGUID::Create uses now (never null).
IGuidGenerator& GetGuidGenerator();

// Installs a generator for the lifetime of this object, then puts the
// previous one back. The generator must outlive the installer.
class CScopedGuidGenerator {
public:
    explicit CScopedGuidGenerator(IGuidGenerator& generator);
    ~CScopedGuidGenerator();
    CScopedGuidGenerator(const CScopedGuidGenerator&) = delete;
    CScopedGuidGenerator& operator=(const CScopedGuidGenerator&) = delete;

private:
    IGuidGenerator* m_Previous;
};

// Deterministic ids for tests: the words (n, 0, 0, tag) for n = 1, 2, 3 ...
class CSequentialGuidGenerator : public IGuidGenerator {
public:
    explicit CSequentialGuidGenerator(uint32_t tag = 0) : m_Tag(tag) {}
    int32_t Generate(CGUID& out) override;

private:
    uint32_t m_Tag;
    std::atomic<uint32_t> m_Next{1};  // ids may be made on load threads
};
