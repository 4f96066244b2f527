/*
 * Implements the table cipher: copying settings from another cipher, switching activation on and
 * off, and routing Encrypt and Decrypt through the delegate, then the events, then the method.
 * Activating a built-in method builds the key state that Cipher needs, so Cipher raises for those
 * methods if activation never built it.
 */
#include "dbf/dbf_crypt.h"

#include "dbf/errors.h"

namespace qxdbf {

TQxDBFCrypt& TQxDBFCrypt::operator=(const TQxDBFCrypt& source) {
  if (this == &source) return *this;
  const bool source_active = source.Active();
  method_ = source.method_;
  customer_ = source.customer_;
  password_ = source.password_;
  OnEncrypt = source.OnEncrypt;
  OnDecrypt = source.OnDecrypt;
  OnActivateCrypt = source.OnActivateCrypt;
  OnDeactivateCrypt = source.OnDeactivateCrypt;
  delegate_ = nullptr;
  // Deactivating first drops any key made under the old method or password, so the next call
  // derives a fresh one from the copied settings.
  SetActive(false);
  SetActive(source_active);
  return *this;
}

void TQxDBFCrypt::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  if (value) {
    // When this event takes over, no key state is built, so a later Encrypt for a built-in method
    // raises.
    if (OnActivateCrypt) return OnActivateCrypt(*this);
    switch (method_) {
      // cmXOR uses the same key setup as cmGost; only Cipher tells them apart.
      case cmXOR:
      case cmGost: state_ = std::make_unique<TGostCrypt>(password_, TGostCrypt::KeySetup::kA); break;
      case cmGost1: state_ = std::make_unique<TGostCrypt>(password_, TGostCrypt::KeySetup::kB); break;
      case cmCustomer:
        if (customer_ != nullptr) customer_->SetActive(true);
        break;
      case cmNone: break;
    }
    return;
  }
  if (OnDeactivateCrypt) return OnDeactivateCrypt(*this);
  // The state goes whatever the method is now: it may have changed since
  // the key was derived.
  state_.reset();
  if (method_ == cmCustomer && customer_ != nullptr) customer_->SetActive(false);
}

// Inactive ciphers stay inactive; otherwise the off and on cycle rebuilds the state from the
// current password and method.
void TQxDBFCrypt::Rekey() {
  if (!active_) return;
  SetActive(false);
  SetActive(true);
}

void TQxDBFCrypt::Encrypt(uint32_t context, void* buff, int32_t size) {
  if (delegate_ != nullptr) return delegate_->Encrypt(context, buff, size);
  if (OnEncrypt) return OnEncrypt(*this, context, buff, size);
  Cipher(context, buff, size, true);
}

void TQxDBFCrypt::Decrypt(uint32_t context, void* buff, int32_t size) {
  if (delegate_ != nullptr) return delegate_->Decrypt(context, buff, size);
  if (!active_) return;
  if (OnDecrypt) return OnDecrypt(*this, context, buff, size);
  Cipher(context, buff, size, false);
}

void TQxDBFCrypt::Cipher(uint32_t context, void* buff, int32_t size, bool encrypt) {
  auto* bytes = static_cast<uint8_t*>(buff);
  switch (method_) {
    case cmNone: return;
    case cmCustomer:
      if (customer_ == nullptr) throw EQxDBFError("TQxDBFCrypt: no customer cipher object is set");
      return encrypt ? customer_->Encrypt(context, buff, size) : customer_->Decrypt(context, buff, size);
    case cmXOR:
    case cmGost:
    case cmGost1: break;
  }
  if (state_ == nullptr) throw EQxDBFError("TQxDBFCrypt: the cipher has no key (it was never activated)");
  if (method_ == cmXOR)
    state_->XorStream(context, bytes, size);
  else if (encrypt)
    state_->EncryptBlocks(context, bytes, size);
  else
    state_->DecryptBlocks(context, bytes, size);
}

// Any delegate or encrypt or decrypt event could treat the buffer as a whole, so only cmXOR and
// cmNone answer true while active.
bool TQxDBFCrypt::EnciphersBytesAlone() const {
  if (!Active()) return true;
  if (delegate_ != nullptr || OnEncrypt || OnDecrypt) return false;
  return method_ == cmXOR || method_ == cmNone;
}

}  // namespace qxdbf
