/*
 * Turns a web address into a decoded texture by checking the address, downloading the body and
 * decoding it, where a failure at one step becomes error text and the picture stays null.
 */
#include "webclient/picture_fetch.h"

#include <exception>

#include "webclient/http_client.h"

namespace trephine {

FetchedPicture FetchPicture(const std::string& url, std::stop_token stop) {
    FetchedPicture out;
    HttpRequest request;
    request.method = "GET";
    try {
        request.url = ParseAbsoluteHttpUrl(url);
    } catch (const std::exception& e) {
        // An address carrying a user name or password is refused here, so printing the raw address
        // would put the password in the log.
        out.error = "picture address refused (" + UrlForDisplay(url) + "): " + e.what();
        return out;
    }
    HttpOptions options;
    options.maxBodyBytes = kMaxPictureBytes;
    try {
        HttpResponse response = PerformRequest(request, options, stop);
        // Stored before decoding, so the caller still gets the status when the bytes turn out not
        // to be a picture.
        out.status = response.status;
        std::vector<unsigned char> bytes(response.body.begin(), response.body.end());
        std::string why;
        if (auto decoded = Pictures::Decode(bytes, &why))
            out.picture = std::make_shared<const Texture2D>(std::move(*decoded));
        else
            out.error = "picture " + UrlForDisplay(url) + " (HTTP " +
                        std::to_string(response.status) + "): " + why;
    } catch (const std::exception& e) {
        out.error = "picture " + UrlForDisplay(url) + ": " + e.what();
    }
    return out;
}

}  // namespace trephine
