/*
 * Derives the point-of-sale product description from a legacy name and unit. Square-metre products
 * are cut to a shorter width before their spaces are removed.
 */
#include "bridge/product_description.h"

#include "bridge/funcoes.h"
#include "dbf/text_functions.h"

namespace veltrix {

namespace {

constexpr size_t kSquareMetreNameWidth = 22;

}  // namespace

std::string ve_descricao(std::string_view nome, std::string_view unid) {
  unid = qxdbf::TrimRight(unid, qxdbf::Blanks::kControl);
  if (unid == "M2") return tiraEspacos(nome.substr(0, kSquareMetreNameWidth));
  return std::string(qxdbf::Trim(nome, qxdbf::Blanks::kControl));
}

}  // namespace veltrix
