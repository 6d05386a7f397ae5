// Node-based containers whose nodes live in the process's pool: for the maps,
// sets and lists that gain one node per component of a presentation.
#pragma once

#include <functional>
#include <list>
#include <map>
#include <unordered_set>

#include "foundation/memory/SmallObjectPool.h"

template <class Key, class Value>
using CPooledMap = std::map<Key, Value, std::less<Key>, CPoolAllocator<std::pair<const Key, Value>>>;

template <class Key>
using CPooledHashSet = std::unordered_set<Key, std::hash<Key>, std::equal_to<Key>, CPoolAllocator<Key>>;

template <class Value>
using CPooledList = std::list<Value, CPoolAllocator<Value>>;
