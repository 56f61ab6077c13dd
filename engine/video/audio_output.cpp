/*
 * Keeps one replaceable factory for the whole process and builds sound outputs from it; while none
 * is set, Make returns null.
 */
#include "engine/video/audio_output.h"

namespace trephine::AudioOutputs {

namespace {
Factory& TheFactory() {
    static Factory factory;
    return factory;
}
}  // namespace

void SetFactory(Factory factory) {
    TheFactory() = std::move(factory);
}

bool Available() {
    return static_cast<bool>(TheFactory());
}

std::unique_ptr<AudioOutput> Make() {
    return TheFactory() ? TheFactory()() : nullptr;
}

}  // namespace trephine::AudioOutputs
