import { Baby, Smile } from 'lucide-react';
import type { CSSProperties } from 'react';
import { useTranslation } from '../app/i18n';
import { ageEnMois } from '../app/dates';
import { couleurAvatar } from './presence';
import { useThumbnail } from '../photos';

export interface ChildAvatarProps {
  photoPath: string | null;
  dateNaissance: string | null;
  prenom: string;
  size?: number;
  style?: CSSProperties;
}

/** The child's photo; else its initial on a colour of its own; else an icon for its age. */
export function ChildAvatar({ photoPath, dateNaissance, prenom, size = 64, style }: ChildAvatarProps) {
  const { t } = useTranslation();
  const picture = useThumbnail(photoPath);

  const box: CSSProperties = { width: size, height: size, ...style };
  const frame = 'flex shrink-0 items-center justify-center overflow-hidden rounded-2xl';
  if (picture) {
    return (
      <div className={frame} style={box}>
        <img
          src={picture.src}
          onError={picture.onError}
          alt={t('enfants.avatar.photo_alt', { prenom })}
          loading="lazy"
          decoding="async"
          className="size-full object-cover"
        />
      </div>
    );
  }
  const trimmed = prenom.trim();
  if (trimmed !== '') {
    const couleur = couleurAvatar(trimmed);
    return (
      <div
        role="img"
        aria-label={t('enfants.avatar.avatar_label', { prenom })}
        className={`${frame} font-bold`}
        style={{ ...box, backgroundColor: couleur.fond, color: couleur.texte, fontSize: size / 2 }}
      >
        <span aria-hidden="true">{Array.from(trimmed)[0].toUpperCase()}</span>
      </div>
    );
  }
  const mois = ageEnMois(dateNaissance);
  const Icon = mois !== null && mois < 24 ? Baby : Smile;
  return (
    <div className={`${frame} bg-secondary text-secondary-foreground`} style={box} data-avatar-icon={Icon === Baby ? 'baby' : 'smile'}>
      <Icon aria-hidden="true" style={{ width: size / 2, height: size / 2 }} />
    </div>
  );
}
