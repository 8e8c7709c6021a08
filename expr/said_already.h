#pragma once
// Messages that an earlier message has already said. While an active SaidAlready lives, the
// calling thread's messages are left out: they come from reading something that an earlier
// message named as missing (a section of a file cut short) and would only say it again,
// once for each thing named ("3D MeshFile default.3df not found ... has no MeshFile key").
// An inactive one changes nothing.

#include "platform/system/messages.h"

class SaidAlready final : public MessageSink {
public:
    explicit SaidAlready(bool active);
    ~SaidAlready() override;
    SaidAlready(const SaidAlready&) = delete;
    SaidAlready& operator=(const SaidAlready&) = delete;

    void Show(std::string_view, std::string_view) override {}

private:
    bool active_;
    MessageSink* outer_ = nullptr;
};
