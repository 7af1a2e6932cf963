// Naming the calling thread through pthreads.

#include "backend/src/state_thread/thread_name.h"

#include <algorithm>
#include <cstring>

#include <pthread.h>

namespace backend::state_thread
{

void name_this_thread(std::string_view name)
{
    char kept[16] = {};
    std::memcpy(kept, name.data(), std::min(name.size(), sizeof kept - 1));
    pthread_setname_np(pthread_self(), kept);
}

} // namespace backend::state_thread
