// What a shared buffer needs of the presentation whose library caches it: the
// dispatcher through which it announces its release and changes, and the
// library's record of which source asset holds which content. The library
// hands the buffer its host when it caches it.
#pragma once

class CEventDispatch;
class CSharedBuffer;

class IBufferEventHost {
public:
    // The presentation's change dispatcher; null when it has none.
    virtual CEventDispatch* GetEventDispatch() = 0;

    // The buffer of the source asset the library has registered for the
    // buffer's content id, so that equal content is held once. A content id
    // the library has not seen is registered for the buffer's owner and
    // answers false, as does an all-zero content id. True means a source
    // asset holds that content; sharedBuffer is then its buffer, or null when
    // the asset has none. The buffer stays the library's. A host without a
    // library finds nothing.
    virtual bool FindDuplicateBuffer(CSharedBuffer& buffer, CSharedBuffer*& sharedBuffer)
    {
        (void)buffer;
        sharedBuffer = nullptr;
        return false;
    }

protected:
    // Nobody owns a host through this interface.
    ~IBufferEventHost() = default;
};
