/* Stands for a GL driver that keeps one block for the whole process: taken
 * with realloc on a thread of its own that has ended by the time the driver
 * is loaded, so that no copy of the pointer stays on a live stack; the only
 * pointer to it is this library's exported variable, so the block is
 * reachable exactly as long as the library stays loaded. */
#include <pthread.h>
#include <stdlib.h>

void* volatile zm_fake_driver_block;

static void* TakeBlock(void* unused)
{
    (void)unused;
    void* block = realloc(NULL, 64);
    zm_fake_driver_block = realloc(block, 128);
    return NULL;
}

__attribute__((constructor)) static void LoadDriver(void)
{
    pthread_t thread;
    if (pthread_create(&thread, NULL, TakeBlock, NULL) == 0)
        pthread_join(thread, NULL);
}
