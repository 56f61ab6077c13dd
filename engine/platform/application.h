// What the app asks of the device: platform, screen size, internet reachability, screen sleep,
// opening a web address or a mail link, vibration. Headless values are settable by tests and the
// automation driver; the desktop runtime installs real providers.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace trephine {

class SecretKeyring;

enum class RuntimePlatform { LinuxPlayer, Android, WindowsEditor };
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

struct ApplicationState {
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    int screenWidth = 1280;
    int screenHeight = 720;
    float dpi = 96;
    bool screenSleep = true;
    int targetFrameRate = -1;  // frames per second the app asks for; -1: as fast as the display allows
    // When set, asked for reachability each time (a real check); otherwise `reachability` holds.
    std::function<NetworkReachability()> reachabilityProvider;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    // Every address the app asked to open, in order; the opener (if any) really opens it.
    std::vector<std::string> openedUrls;
    std::function<void(const std::string&)> urlOpener;
    int vibrations = 0;
    std::function<void()> vibrator;
    // The platform's keyring for the installation secret; none: a key file in the data folder.
    std::shared_ptr<SecretKeyring> secretKeyring;
    // Set by Application::Quit: the runtime ends the frame loop after the current frame.
    bool quitRequested = false;
};

namespace Application {
RuntimePlatform platform();
bool isMobilePlatform();
int screenWidth();
int screenHeight();
NetworkReachability internetReachability();
void OpenURL(const std::string& url);
void Vibrate();
void SetScreenSleep(bool allowed);
void Quit();  // asks the runtime to end the app after this frame
}  // namespace Application

}  // namespace trephine
