// TQxDBFCrypt: the cipher of one table (its Crypt property), applied to
// record images, memo data and index pages on their way to and from disk.
// Headers are never enciphered, so a table stays recognisable.
//
// Each buffer is enciphered under a context: a record under its number, a
// memo under its byte offset in the memo file, an index page under its
// offset in the index file. The built-in methods are in gost_crypt.h.
//
// Who answers, in order: the delegate (when set, Active and every cipher
// operation are its), then the events (OnActivateCrypt, OnDeactivateCrypt,
// OnEncrypt, OnDecrypt each take over their step alone), then the method.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dbf/gost_crypt.h"

namespace qxdbf {

class TQxSmartDBF;

enum TCryptMethod : uint8_t { cmNone, cmXOR, cmGost, cmGost1, cmCustomer };

// A cipher supplied by the caller for cmCustomer.
class TQxCustomCipher {
 public:
  virtual ~TQxCustomCipher() = default;
  virtual void SetActive(bool value) = 0;
  virtual void Encrypt(uint32_t context, void* buff, int32_t size) = 0;
  virtual void Decrypt(uint32_t context, void* buff, int32_t size) = 0;
};

class TQxDBFCrypt {
 public:
  using TOnCrypt = std::function<void(TQxDBFCrypt& sender, uint32_t context, void* buff, int32_t size)>;
  using TNotifyEvent = std::function<void(TQxDBFCrypt& sender)>;

  explicit TQxDBFCrypt(TQxSmartDBF* owner = nullptr) : owner_(owner) {}
  TQxDBFCrypt(const TQxDBFCrypt&) = delete;
  virtual ~TQxDBFCrypt() = default;

  // Copies the method, the customer object, the password and the events,
  // drops this object's delegate, then makes it inactive and activates it
  // again to the source's Active (deriving its own key).
  TQxDBFCrypt& operator=(const TQxDBFCrypt& source);

  bool Active() const { return delegate_ != nullptr ? delegate_->Active() : active_; }
  // Activating derives the key from Password (or calls OnActivateCrypt, or
  // the customer object's SetActive); deactivating drops it. Nothing when
  // the value is the current one.
  virtual void SetActive(bool value);
  TCryptMethod CryptMethod() const { return method_; }
  void SetCryptMethod(TCryptMethod method) { method_ = method; }
  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& password) { password_ = password; }

  // The caller keeps the object alive while this cipher can use it.
  TQxCustomCipher* CustomerCipher() const { return customer_; }
  void SetCustomerCipher(TQxCustomCipher* cipher) { customer_ = cipher; }
  TQxDBFCrypt* Delegate() const { return delegate_; }
  void SetDelegate(TQxDBFCrypt* delegate) { delegate_ = delegate; }
  TQxSmartDBF* Owner() const { return owner_; }

  // Enciphers `size` bytes in place under `context`. REQUIRES: Active().
  // Raises EQxDBFError when the method has no cipher to use (a key never
  // derived because OnActivateCrypt took over, cmCustomer without an
  // object): writing the bytes plain would be worse.
  virtual void Encrypt(uint32_t context, void* buff, int32_t size);
  // The inverse of Encrypt; nothing when not active.
  virtual void Decrypt(uint32_t context, void* buff, int32_t size);

  // Derives the key afresh from the current Password when active (the
  // table's open does this).
  void Rekey();

  // True when enciphering a record's first byte alone gives the byte it
  // has within the whole record, so a deletion mark can be written alone.
  bool EnciphersBytesAlone() const;

  // The cipher state of the built-in methods; null while inactive.
  const TGostCrypt* State() const { return state_.get(); }

  TOnCrypt OnEncrypt;
  TOnCrypt OnDecrypt;
  TNotifyEvent OnActivateCrypt;
  TNotifyEvent OnDeactivateCrypt;

 private:
  void Cipher(uint32_t context, void* buff, int32_t size, bool encrypt);

  bool active_ = false;
  TCryptMethod method_ = cmNone;
  std::string password_;
  std::unique_ptr<TGostCrypt> state_;  // cmXOR, cmGost, cmGost1 while active
  TQxCustomCipher* customer_ = nullptr;
  TQxDBFCrypt* delegate_ = nullptr;
  TQxSmartDBF* owner_;
};

}  // namespace qxdbf
