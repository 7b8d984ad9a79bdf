// Outgoing channels: a queue per pipe, emptied by its own writer thread.
#include "frontend/channel.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace frontend {

static void* channel_writer(void* arg);

void ChannelStart(channel_t* ch, int fd, const char* error) {
  ch->fd = fd;
  ch->error = error;
  ch->closing = ch->broken = false;
  ch->started = pthread_create(&ch->thread, nullptr, channel_writer, ch) == 0;
  if (!ch->started) {
    printf("%s\n", error);
    exit(1);
  }
}

void ChannelSend(channel_t* ch, const char* text, size_t len) {
  pthread_mutex_lock(&ch->mutex);
  if (!ch->broken) {
    bool was_empty = ch->queue.empty();
    ch->queue.append(text, len);
    if (was_empty) pthread_cond_signal(&ch->cond);
  }
  pthread_mutex_unlock(&ch->mutex);
}

void ChannelFinish(channel_t* ch) {
  if (!ch->started) return;
  pthread_mutex_lock(&ch->mutex);
  ch->closing = true;
  pthread_cond_signal(&ch->cond);
  pthread_mutex_unlock(&ch->mutex);
  pthread_join(ch->thread, nullptr);
  ch->started = false;
}

// Writes all of `text`; false once the reader has gone.
static bool write_all(channel_t* ch, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(ch->fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += (size_t)n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) return false;
    printf("%s\n", ch->error);
    fflush(stdout);
    abort();
  }
  return true;
}

// Takes the whole queue at once and writes it outside the lock, so that senders are never
// held up by a full pipe; sleeps on the condition, with no time-out, while there is nothing.
static void* channel_writer(void* arg) {
  channel_t* ch = (channel_t*)arg;
  std::string batch;
  for (;;) {
    pthread_mutex_lock(&ch->mutex);
    while (ch->queue.empty() && !ch->closing) pthread_cond_wait(&ch->cond, &ch->mutex);
    if (ch->queue.empty()) {
      pthread_mutex_unlock(&ch->mutex);
      break;
    }
    batch.clear();
    batch.swap(ch->queue);
    pthread_mutex_unlock(&ch->mutex);
    if (!write_all(ch, batch)) {
      // The reader has gone: nothing more can reach it.
      pthread_mutex_lock(&ch->mutex);
      ch->broken = true;
      ch->queue.clear();
      pthread_mutex_unlock(&ch->mutex);
      break;
    }
  }
  return nullptr;
}

}  // namespace frontend
