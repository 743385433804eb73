#pragma once
// A job scripted into a fake pipeline for the watermark filter: the XPS
// document, the sequence, then each document followed by its pages, with a
// print ticket on any part that a test gives one, and page markup of the
// test's choosing. The filter is the real CWatermarkFilter, run on the
// calling thread as the pipeline runs it.

#include <optional>
#include <string>
#include <vector>

#include "platform/pipeline/filter.h"
#include "tests/support/fake_pipeline.h"

// A realistic page: resources of its own, a canvas, a path and glyphs.
extern const char kSamplePage[];

struct WatermarkJobScript {
  WatermarkJobScript(int documentCount, int pageCount, std::u16string sequence = u"",
                     std::vector<std::u16string> documentTicketTexts = {},
                     std::vector<std::u16string> pageTicketTexts = {})
      : documents(documentCount),
        pagesPerDocument(pageCount),
        sequenceTicket(std::move(sequence)),
        documentTickets(std::move(documentTicketTexts)),
        pageTickets(std::move(pageTicketTexts)) {}

  int documents = 1;
  int pagesPerDocument = 1;
  // Ticket texts by part; empty: the part has no ticket of its own.
  std::u16string sequenceTicket;
  std::vector<std::u16string> documentTickets;  // by document, from 0
  std::vector<std::u16string> pageTickets;      // by page of the job, from 0
  std::string pageMarkup = kSamplePage;
  // Markup by page of the job, from 0; a page beyond it or with an empty
  // entry has pageMarkup.
  std::vector<std::string> pageMarkups;
};

class CWatermarkJob {
 public:
  explicit CWatermarkJob(const WatermarkJobScript& script);
  CWatermarkJob(const CWatermarkJob&) = delete;
  CWatermarkJob& operator=(const CWatermarkJob&) = delete;

  // A new CWatermarkFilter, initialised with the pipeline, run to its end.
  HRESULT Run();

  // Indices (from 0) of the pages whose markup was rewritten: those that
  // took a write stream and received content.
  std::vector<int> RewrittenPages() const;
  // What the consumer received as the page's markup: the rewritten text, or
  // the source when the page kept it.
  std::string SentMarkup(int page) const;
  // The consumer's new parts of one interface, in creation order.
  std::vector<const CFakeConsumer::Record*> NewParts(REFIID iid) const;
  // Whether the page was sent on.
  bool Sent(int page) const;

  CFakePipeline pipeline;
  CFakeJob job;
};
