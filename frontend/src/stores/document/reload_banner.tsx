// Shown while the window's last load of its project failed; Retry starts another load.
import "./reload_banner.css";

export interface ReloadBannerProps {
  // The window still shows an older document, which may be out of date.
  holdsDocument: boolean;
  retrying: boolean;
  onRetry: () => void;
}

export function ReloadBanner(props: ReloadBannerProps) {
  return (
    <div class="reload-banner" role="alert">
      <div class="reload-banner-text">
        {props.holdsDocument
          ? "This window couldn't reload the project, so what it shows may be out of date."
          : "This window couldn't load the project."}
      </div>
      <button
        type="button"
        class="reload-banner-retry"
        disabled={props.retrying}
        onClick={() => props.onRetry()}
      >
        {props.retrying ? "Retrying…" : "Retry"}
      </button>
    </div>
  );
}
