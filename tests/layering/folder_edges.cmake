# The folders of the programs and the folders each one's files may include, besides
# its own. A folder stands for its subfolders too (video/gl is video). Every list
# holds what its entries hold, so what a file reaches through the headers it includes
# is allowed as well: platform <- engine <- kernels, disk, videolink <- settings,
# report, charts, history <- mail <- cli, shell; ui (widgets both programs show) on platform; the video program apart; gensock, resources
# and history on their own.
set(KESTRIX_FOLDER_EDGES
  "platform:"
  "gensock:"
  "main/resources:"
  "ui: platform"
  "main/history:"
  "main/engine: platform main/resources"
  "main/kernels: main/engine platform main/resources"
  "main/disk: main/engine platform main/resources"
  "main/videolink: main/engine platform main/resources"
  "main/settings: main/history main/engine platform main/resources"
  "main/report: main/history main/engine platform main/resources"
  "main/charts: main/history main/engine platform main/resources"
  "main/mail: main/settings main/history main/engine platform main/resources"
  "main/cli: main/mail main/charts main/report main/settings main/history main/disk main/videolink main/kernels main/engine platform main/resources"
  "main/shell: ui main/mail main/charts main/report main/settings main/history main/disk main/videolink main/kernels main/engine platform main/resources"
  # The protocol headers of the video exchange (times_record.h, test_announcement.h)
  # are shared by both ends.
  "video: ui main/videolink platform"
)
