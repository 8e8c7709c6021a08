/*
 * Overwrites the kept text with each log line and counts it.
 */
#include "app/session/net_session.h"

void OfflineNetSession::LogLine(int, const std::string& text) {
    lastLine_ = text;
    ++lineCount_;
}
