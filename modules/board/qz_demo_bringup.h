// Bring-up checks: self-registering checks of the memory map and of the binder and ashmem
// device nodes, run all at once or one by one from the console.
#pragma once

#include <vector>

#include "qz_common.h"

namespace bringup_walker {

// Print level: a message of level L prints when the current level is L or more.
enum Level : unsigned { LEVEL_0 = 0, LEVEL_1 = 1, LEVEL_2 = 2, LEVEL_3 = 3 };

extern Level global_level;

void printf_level(unsigned level, const char* format, ...) __attribute__((format(printf, 2, 3)));

class walker {
public:
    explicit walker(const char* name);
    virtual int analyze() const = 0;  // 1: nothing to report
    virtual ~walker() = default;
    const char* name;
    static std::vector<const walker*>& park();
};

class mmap_walker : public walker {
public:
    mmap_walker() : walker("mmap_walker") {}
    int analyze() const override;
    static const mmap_walker instance;
};

class binder_walker : public walker {
public:
    binder_walker() : walker("binder_walker") {}
    int analyze() const override;
    static const binder_walker instance;
};

// Every check in registry order: 1 when none found anything.
QZ_U32 walk(Level level);
// 0 lists the checks; 1 to their number runs that one; a larger index is refused.
QZ_U32 select_one(QZ_U32 index, Level level);

}  // namespace bringup_walker
