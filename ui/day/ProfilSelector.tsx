import { Pencil, Plus, Trash2 } from 'lucide-react';
import { useTranslation } from '../app/i18n';
import { Button, SelectField, SelectItem } from '../app/kit';
import type { ProfilJournee } from './profilsJournee';

export interface ProfilSelectorProps {
  profils: ProfilJournee[];
  activeProfilId: number | null;
  onChangeProfil: (id: number) => void;
  onCreate: () => void;
  onRename: () => void;
  onDelete: () => void;
}

export function ProfilSelector({ profils, activeProfilId, onChangeProfil, onCreate, onRename, onDelete }: ProfilSelectorProps) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-wrap items-end gap-3">
      <div className="min-w-72 flex-1">
        <SelectField
          label={t('reglages.horaires.selector.label')}
          value={activeProfilId === null ? '' : String(activeProfilId)}
          onValueChange={(value) => onChangeProfil(Number(value))}
        >
          {profils.map((profil) => (
            <SelectItem key={profil.id} value={String(profil.id)}>
              {profil.is_default ? `${profil.nom} ${t('reglages.horaires.selector.default.suffix')}` : profil.nom}
            </SelectItem>
          ))}
        </SelectField>
      </div>
      <Button type="button" variant="secondary" icon={<Plus aria-hidden="true" className="size-5" />} onClick={onCreate}>
        {t('reglages.horaires.selector.btn.new')}
      </Button>
      <Button type="button" variant="ghost" icon={<Pencil aria-hidden="true" className="size-5" />} onClick={onRename}>
        {t('reglages.horaires.selector.btn.rename')}
      </Button>
      <Button
        type="button"
        variant="ghost"
        disabled={profils.length <= 1}
        icon={<Trash2 aria-hidden="true" className="size-5" />}
        onClick={onDelete}
      >
        {t('reglages.horaires.selector.btn.delete')}
      </Button>
    </div>
  );
}
