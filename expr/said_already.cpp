/*
 * Silences the thread's messages by swapping its sink, then restores it.
 */
#include "expr/said_already.h"

SaidAlready::SaidAlready(bool active) : active_(active) {
    if (active_) outer_ = SetThreadMessageSink(this);
}

SaidAlready::~SaidAlready() {
    if (active_) SetThreadMessageSink(outer_);
}
