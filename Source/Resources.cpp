#include "Resources.h"
#include "BinaryData.h"
#include <cstring>

namespace mirel
{
const char* getNamedResource (const char* name, int& size)
{
    size = 0;
    if (name == nullptr || *name == 0)
        return nullptr;
    // Names are selected by a 31-multiplier hash of their bytes; the table's names hash apart.
    return BinaryData::getNamedResource (name, size);
}

const char* resourceFileName (const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (std::strcmp (BinaryData::namedResourceList[i], name) == 0)
            return BinaryData::originalFilenames[i];
    return nullptr;
}

int resourceCount() { return BinaryData::namedResourceListSize; }

const char* resourceName (int index)
{
    return index >= 0 && index < BinaryData::namedResourceListSize ? BinaryData::namedResourceList[index] : nullptr;
}
} // namespace mirel
