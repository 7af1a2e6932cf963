// What stands in for an instance whose clip was deleted.
import { WarningTriangleIcon } from "../../controls/warning_triangle_icon";
import "./thumb_overlays.css";

export function MissingInstance() {
  return (
    <div class="missing-instance" title="The referenced clip no longer exists">
      <WarningTriangleIcon size={14} />
      <span class="missing-instance-label">Missing clip</span>
    </div>
  );
}
