#include "transfer/values/transfer_error.h"

#include "transfer/messages/message_catalogue.h"

namespace varkelo {

ETransferError::ETransferError(TMessage content)
    : EDatabaseError(ItalianMessages().Render(content)), FContent(std::move(content)) {}

TMessage MessageOf(const std::exception& error) {
  if (const auto* transfer = dynamic_cast<const ETransferError*>(&error))
    return transfer->Content();
  return TMessage::Verbatim(error.what());
}

}  // namespace varkelo
